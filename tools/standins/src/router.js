'use strict';
// Finds the handler of a request by method and path (exact path or prefix).

class Router {
    constructor(routes) {
        this.routes = routes;
    }

    // { route } when one matches; { allowed } when only the method is wrong.
    find(method, path) {
        const matching = this.routes.filter((r) => (r.path !== undefined ? r.path === path : path.startsWith(r.prefix)));
        const route = matching.find((r) => r.method === method);
        if (route)
            return { route };
        return matching.length > 0 ? { allowed: [...new Set(matching.map((r) => r.method))] } : null;
    }
}

module.exports = { Router };
