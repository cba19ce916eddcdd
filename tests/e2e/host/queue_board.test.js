// The queue board in the real program follows an order from next up to
// printing to ready by its own timer.
import { describeBoard } from './board_support.js';

describeBoard('the queue board in the host', 'the queue board follows an order from next up to printing to ready', {
  nav: 'قائمة الطباعة',
  shown: (id) => `return document.querySelector('.queue-card[data-order-id="${id}"]')?.closest('[data-stage]')?.dataset.stage === arguments[0]`,
  steps: [['queued', 'next'], ['printing', 'printing'], ['ready', 'ready']],
  // within one period of the board's timer, with room for a loaded machine
  periodMs: 15_000 + 10_000,
});
