import { cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { LanguageProvider } from '../i18n/language';
import { SelectMenu } from './select_menu';
import { TimePicker } from './time_picker';

afterEach(() => {
  cleanup();
  document.documentElement.removeAttribute('dir');
});

const OPTIONS = [{ value: 'urgent', label: 'عاجل' }, { value: 'normal', label: 'عادي' }];

function triggerAt(trigger: HTMLElement, rect: { top: number; left: number; width: number }) {
  trigger.getBoundingClientRect = () =>
    ({ ...rect, bottom: rect.top + 32, right: rect.left + rect.width, height: 32, x: rect.left, y: rect.top, toJSON: () => ({}) }) as DOMRect;
}

describe('SelectMenu', { timeout: 20_000 }, () => {
  it('shows a value outside its options as raw text, marking none', () => {
    render(<SelectMenu value="hold_until_paid" options={OPTIONS} onChange={() => {}} aria-label="سياسة" />);
    const trigger = screen.getByRole('button', { name: 'سياسة' });
    expect(trigger.textContent).toBe('hold_until_paid');
    fireEvent.click(trigger);
    expect(screen.getAllByRole('option').map((o) => o.getAttribute('aria-selected'))).toEqual(['false', 'false']);
  });

  it('a choice, also of the current value, is reported and closes the list', () => {
    const onChange = vi.fn();
    render(<SelectMenu value="urgent" options={OPTIONS} onChange={onChange} aria-label="أولوية" />);
    const trigger = screen.getByRole('button', { name: 'أولوية' });
    fireEvent.click(trigger);
    expect(trigger.getAttribute('aria-expanded')).toBe('true');
    fireEvent.click(screen.getByRole('option', { name: 'عاجل' }));
    expect(onChange).toHaveBeenCalledWith('urgent');
    expect(screen.queryByRole('listbox')).toBeNull();
  });

  it('closes on the trigger, on Escape and on a press outside, without a change; never opens disabled', () => {
    const onChange = vi.fn();
    const { rerender } = render(<div><span data-testid="outside">x</span><SelectMenu value="urgent" options={OPTIONS} onChange={onChange} /></div>);
    const trigger = screen.getByRole('button');
    for (const close of [() => fireEvent.click(trigger), () => fireEvent.keyDown(document.body, { key: 'Escape' }), () => fireEvent.mouseDown(screen.getByTestId('outside'))]) {
      fireEvent.click(trigger);
      expect(screen.getByRole('listbox')).toBeTruthy();
      fireEvent.mouseDown(screen.getByRole('listbox'));
      expect(screen.getByRole('listbox')).toBeTruthy();
      close();
      expect(screen.queryByRole('listbox')).toBeNull();
    }
    rerender(<div><SelectMenu value="urgent" options={OPTIONS} onChange={onChange} disabled /></div>);
    fireEvent.click(screen.getByRole('button'));
    expect(screen.queryByRole('listbox')).toBeNull();
    expect(onChange).not.toHaveBeenCalled();
  });

  it('follows its trigger when anything scrolls, aligned by the page direction', () => {
    document.documentElement.setAttribute('dir', 'rtl');
    render(<div class="scroller"><SelectMenu value="urgent" options={OPTIONS} onChange={() => {}} /></div>);
    const trigger = screen.getByRole('button');
    triggerAt(trigger, { top: 100, left: 300, width: 120 });
    fireEvent.click(trigger);
    const list = screen.getByRole('listbox');
    expect([list.style.top, list.style.left, list.style.width]).toEqual(['138px', '240px', '180px']);
    triggerAt(trigger, { top: 60, left: 300, width: 120 });
    fireEvent.scroll(document.querySelector('.scroller')!);
    expect(list.style.top).toBe('98px');
  });
});

describe('TimePicker', { timeout: 20_000 }, () => {
  const mount = (value: string, onChange = vi.fn()) => {
    const view = render(<LanguageProvider><TimePicker value={value} onChange={onChange} aria-label="السبت من" /></LanguageProvider>);
    return { onChange, view, trigger: screen.getByRole('button', { name: 'السبت من' }) };
  };
  const column = (name: 'hour' | 'minute') => [...document.querySelectorAll(`[data-column="${name}"] button`)];

  it('an hour keeps the minute and stays open; a minute keeps the hour and closes', () => {
    const { onChange, trigger } = mount('08:07');
    fireEvent.click(trigger);
    expect(column('minute').map((b) => b.textContent)).toEqual(['00', '07', '15', '30', '45']);
    fireEvent.click(column('hour')[9]);
    expect(onChange).toHaveBeenLastCalledWith('09:07');
    expect(screen.getByRole('dialog', { name: 'السبت من' })).toBeTruthy();
    fireEvent.click(column('minute')[2]);
    expect(onChange).toHaveBeenLastCalledWith('08:15');
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('shows an odd value in the two-digit form and emits that form', () => {
    const { onChange, trigger, view } = mount('7:5');
    expect(trigger.textContent).toContain('07:05');
    fireEvent.click(trigger);
    expect(column('hour').find((b) => b.getAttribute('aria-pressed') === 'true')?.textContent).toBe('07');
    fireEvent.click(column('minute').find((b) => b.textContent === '30')!);
    expect(onChange).toHaveBeenLastCalledWith('07:30');
    view.rerender(<LanguageProvider><TimePicker value="24:00" onChange={onChange} /></LanguageProvider>);
    expect(screen.getByRole('button').textContent).toContain('23:00');
    fireEvent.click(screen.getByRole('button'));
    expect(screen.getByRole('dialog', { name: 'اختيار الوقت' })).toBeTruthy();
    fireEvent.keyDown(document, { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(onChange).toHaveBeenCalledTimes(1);
  });
});
