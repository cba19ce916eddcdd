// One route table: method, path pattern ("/a/:id/b"), the operation's name
// (used by failure switches) and its handler.
export function compileRoutes(routes) {
  return routes.map((route) => ({ ...route, parts: route.path.split('/').filter(Boolean) }));
}

export function matchRoute(table, method, path) {
  const parts = path.split('/').filter(Boolean);
  let pathMatched = false;
  for (const route of table) {
    if (route.parts.length !== parts.length) continue;
    const params = {};
    let ok = true;
    for (let i = 0; i < parts.length && ok; i += 1) {
      const want = route.parts[i];
      if (want.startsWith(':')) {
        try {
          params[want.slice(1)] = decodeURIComponent(parts[i]);
        } catch {
          ok = false;
        }
      } else ok = want === parts[i];
    }
    if (!ok) continue;
    pathMatched = true;
    if (route.method === method) return { route, params };
  }
  return pathMatched ? { route: null, methodNotAllowed: true } : null;
}
