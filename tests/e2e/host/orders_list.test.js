// The orders list in the real program follows an order from queued to
// printing to ready by its own timer.
import { describeBoard } from './board_support.js';

describeBoard('the orders list in the host', 'the orders list follows an order from queued to printing to ready', {
  nav: 'الطلبات',
  shown: (id) => `return document.querySelector('tr[data-order-id="${id}"] .ui-badge')?.textContent === arguments[0]`,
  steps: [['queued', 'في الطابور'], ['printing', 'قيد الطباعة'], ['ready', 'جاهز للاستلام']],
  // within one period of the list's timer, with room for a loaded machine
  periodMs: 20_000 + 10_000,
});
