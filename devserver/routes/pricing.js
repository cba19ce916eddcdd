// Prices per page and finishing prices; each update carries exactly one key.
import { httpError, requireObject } from '../http_util.js';
import { baisaDisplay } from '../money.js';

function pricing({ state }) {
  return {
    rules: state.pricing.rules.map((r) => ({ ...r, price_display: baisaDisplay(r.price_per_page) })),
    finishing: state.pricing.finishing.map((f) => ({ ...f, price_display: baisaDisplay(f.price_baisa) })),
  };
}

function updater(listName, priceKey) {
  return ({ state, params, body }) => {
    const patch = requireObject(body);
    const entry = state.pricing[listName].find((x) => x.id === params.id);
    if (!entry) throw httpError(404, 'العنصر غير موجود');
    const keys = Object.keys(patch);
    const problems = [];
    if (keys.length !== 1 || ![priceKey, 'is_active'].includes(keys[0])) problems.push(`send exactly one of ${priceKey}, is_active`);
    else if (keys[0] === priceKey && !(Number.isInteger(patch[priceKey]) && patch[priceKey] >= 0 && patch[priceKey] <= 1_000_000)) {
      problems.push(`${priceKey} must be a whole number of baisa from 0 to 1000000`);
    } else if (keys[0] === 'is_active' && typeof patch.is_active !== 'boolean') problems.push('is_active must be a boolean');
    if (problems.length) throw httpError(422, problems);
    entry[keys[0]] = patch[keys[0]];
    return { ...entry, price_display: baisaDisplay(entry[priceKey]) };
  };
}

export const pricingRoutes = [
  { method: 'GET', path: '/api/v1/shop/pricing', op: 'pricing', auth: true, handler: pricing },
  { method: 'PATCH', path: '/api/v1/shop/pricing/rules/:id', op: 'updatePricingRule', auth: true, handler: updater('rules', 'price_per_page') },
  { method: 'PATCH', path: '/api/v1/shop/pricing/finishing/:id', op: 'updateFinishing', auth: true, handler: updater('finishing', 'price_baisa') },
];
