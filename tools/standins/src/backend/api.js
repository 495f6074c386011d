'use strict';
// The backend's REST API: every endpoint is a POST of a JSON object that
// carries "oauthProvider" and "oauthToken"; "/api/health" is the one GET.

const { HttpError, contentTypeIs, parseJsonObject, send } = require('../http-util');
const { requireUser } = require('./accounts');

function authenticated({ path, handler }) {
    return {
        method: 'POST',
        path,
        handler: async (ctx, r) => {
            if (!contentTypeIs(r.req, 'application/json'))
                throw new HttpError(415, { error: 'Unsupported media type', message: 'Content-Type must be application/json' });
            const body = parseJsonObject(r.body);
            if (!body)
                throw new HttpError(400, { error: 'Bad request', message: 'The body must be a JSON object' });
            const user = requireUser(ctx, body);
            const answer = await handler(ctx, r, user, body);
            send(r.res, r.status || 200, answer);
        },
    };
}

const endpointGroups = [
    require('./user-endpoints').routes,
    require('./storage-grants').routes,
    require('./file-operations').routes,
    require('./projects').routes,
    require('./quickshare').routes,
];

const routes = [
    { method: 'GET', path: '/api/health', handler: (ctx, r) => send(r.res, 200, { status: 'ok' }) },
    ...require('./token-exchange').routes,
    ...endpointGroups.flat().map(authenticated),
    ...require('./user-endpoints').pageRoutes,
];

module.exports = { routes };
