import { describe, expect, it, vi } from 'vitest';
import { MEMORY_ONLY_EVENT } from './events';
import { deleteToken, getToken, isTokenStorePersistent, setToken } from './host';

const answers: unknown[] = [];
const sent: unknown[] = [];
window.__KALVO__ = {
  invoke: (cmd: string, args?: object) => {
    sent.push([cmd, args]);
    return Promise.resolve(answers.shift());
  },
};

describe('token store binding', () => {
  it('reads values and tells the page once when the host keeps them in memory only', async () => {
    const heard = vi.fn();
    window.addEventListener(MEMORY_ONLY_EVENT, heard);
    expect(isTokenStorePersistent()).toBeNull();

    answers.push({ value: 'tok', persistent: true }, { persistent: false }, { value: 'tok2', persistent: false }, { persistent: false });
    expect(await getToken('nadr.deviceToken')).toBe('tok');
    expect(isTokenStorePersistent()).toBe(true);
    await setToken('nadr.deviceToken', 'tok2');
    expect(await getToken('nadr.deviceToken')).toBe('tok2');
    await deleteToken('nadr.deviceToken');

    expect(isTokenStorePersistent()).toBe(false);
    expect(heard).toHaveBeenCalledTimes(1);
    expect(sent).toEqual([
      ['plugin:token-store|get', { key: 'nadr.deviceToken' }],
      ['plugin:token-store|set', { key: 'nadr.deviceToken', value: 'tok2' }],
      ['plugin:token-store|get', { key: 'nadr.deviceToken' }],
      ['plugin:token-store|delete', { key: 'nadr.deviceToken' }],
    ]);
    answers.push({ value: null, persistent: false });
    expect(await getToken('missing')).toBeNull();
  });
});
