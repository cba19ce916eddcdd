import { afterEach, describe, expect, it } from 'vitest';
import { guardMarks, startMarkGuard } from './mark_guard';

const Z = '\u200C';

describe('guardMarks', () => {
  it.each([
    ['نقداً', `نقداً${Z}`],
    ['حاول لاحقاً.', `حاول لاحقاً${Z}.`],
    ['مرحباً بك', `مرحباً${Z} بك`],
    ['أخفِ', `أخفِ${Z}`],
    // a mark inside a word, or stacked on another, is followed by more of the word
    ['عُمان', 'عُمان'],
    ['محمّدٌ', `محمّدٌ${Z}`],
    ['شدّةً', `شدّةً${Z}`],
    ['نقدًا', 'نقدًا'],
    ['Update postponed.', 'Update postponed.'],
    ['', ''],
  ])('%j', (text, guarded) => {
    expect(guardMarks(text)).toBe(guarded);
    expect(guardMarks(guarded)).toBe(guarded);
  });
});

describe('startMarkGuard', () => {
  let stop = () => {};
  afterEach(() => {
    stop();
    document.body.innerHTML = '';
  });

  it('guards the texts already there, added later and changed later, but not scripts', async () => {
    document.body.innerHTML = '<button>لاحقاً</button><script>var a = "نقداً"</script>';
    stop = startMarkGuard(document.body);
    expect(document.querySelector('button')!.textContent).toBe(`لاحقاً${Z}`);
    expect(document.querySelector('script')!.textContent).toBe('var a = "نقداً"');

    const cell = document.createElement('td');
    cell.append('نقداً');
    document.body.append(cell);
    const text = document.querySelector('button')!.firstChild as Text;
    text.data = 'قريباً';
    await Promise.resolve();
    expect(cell.textContent).toBe(`نقداً${Z}`);
    expect(text.data).toBe(`قريباً${Z}`);
  });
});
