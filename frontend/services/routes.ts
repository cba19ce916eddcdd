// The paths of the in-memory router (router.tsx), in one place for every screen.
export const ROUTES = {
  login: '/login',
  home: '/',
  orders: '/orders',
  queue: '/queue',
  printers: '/printers',
  payments: '/payments',
  customers: '/customers',
  pricing: '/pricing',
  reports: '/reports',
  pickup: '/pickup',
  settings: '/settings',
  account: '/account',
} as const;
