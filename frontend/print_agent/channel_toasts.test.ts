import { describe, expect, it } from 'vitest';
import { translator } from '../i18n/language';
import { printFailedToast } from './channel_toasts';
import { PRINT_TEXTS } from './texts';

describe('printFailedToast', () => {
  it('says a failure the dictionary holds in the operator\'s language, any other as reported', () => {
    expect(printFailedToast(PRINT_TEXTS.badCopies, translator('en'), 1)).toMatchObject({
      title: 'Print failed',
      detail: "The print job's number of copies is not valid, so nothing was printed. Allowed: a whole number from 1 to 9999.",
    });
    expect(printFailedToast(PRINT_TEXTS.badCopies, translator('ar'), 1).detail).toBe(PRINT_TEXTS.badCopies);
    expect(printFailedToast('نفد الورق', translator('en'), 1).detail).toBe('نفد الورق');
  });
});
