'use strict';
// Finds the handler of a request by method and path (exact path or prefix).

class Router {
    constructor(routes) {
        this.routes = routes;
    }

    // { route, name } when one matches; { allowed, name } when only the method
    // is wrong; null otherwise. The name is the route's path or prefix, never
    // the rest of the request's path, which may hold a link token.
    find(method, path) {
        const matching = this.routes.filter((r) => (r.path !== undefined ? r.path === path : path.startsWith(r.prefix)));
        if (matching.length === 0)
            return null;
        const name = matching[0].path !== undefined ? matching[0].path : `${matching[0].prefix}...`;
        const route = matching.find((r) => r.method === method);
        if (route)
            return { route, name };
        return { allowed: [...new Set(matching.map((r) => r.method))], name };
    }
}

module.exports = { Router };
