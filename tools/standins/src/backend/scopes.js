'use strict';
// Storage scopes and the paths inside them. All scopes share one container:
//   personal  users/<userId>/personal/<path>
//   shared    users/<userId>/shared/<path>
//   project   projects/<projectId>/<path>
// Paths from clients are checked here before any blob name is built from them.

const { HttpError } = require('../http-util');

const bad = (message) => new HttpError(400, { error: 'Bad request', message });
const forbidden = (message) => new HttpError(403, { error: 'Forbidden', message });

// The same names the file tree refuses to show: "..", backslashes and control
// characters never reach a blob name.
function checkPath(value, what, { allowEmpty = false, allowTrailingSlash = false } = {}) {
    if (typeof value !== 'string')
        throw bad(`${what} must be a string`);
    if (value === '') {
        if (allowEmpty)
            return value;
        throw bad(`${what} must not be empty`);
    }
    if (value.length > 1024)
        throw bad(`${what} is too long`);
    if (value.includes('..') || value.includes('\\') || /[\u0000-\u001f\u007f]/.test(value))
        throw bad(`${what} contains characters that are not allowed`);
    const body = allowTrailingSlash && value.endsWith('/') ? value.slice(0, -1) : value;
    if (body === '' || body.startsWith('/') || body.endsWith('/') || body.includes('//'))
        throw bad(`${what} is not a valid path`);
    return value;
}

function checkName(value, what) {
    if (typeof value !== 'string' || value.trim() === '')
        throw bad(`${what} must not be empty`);
    if (value.includes('/') || value.includes('\\') || value.includes('..') || /[\u0000-\u001f\u007f]/.test(value))
        throw bad(`${what} cannot contain '/', '\\', '..' or control characters`);
    return value;
}

function checkFlag(value, what) {
    if (typeof value !== 'boolean')
        throw bad(`${what} must be true or false`);
    return value;
}

function joinPath(folder, name) {
    return folder === '' ? name : `${folder}/${name}`;
}

function parentOf(path) {
    const slash = path.lastIndexOf('/');
    return slash < 0 ? '' : path.slice(0, slash);
}

function baseName(path) {
    return path.slice(path.lastIndexOf('/') + 1);
}

function acceptedMember(project, user) {
    return project.members.find((m) => m.userId === user.userId && m.status === 'accepted') || null;
}

/* Resolves a scope for an access ("read" or "write") by the user and returns
   { prefix, ownerUserId }. Viewers may read a project but not write to it. */
function resolveScope(ctx, user, scope, projectId, access) {
    if (scope === 'personal' || scope === 'shared')
        return { prefix: `users/${user.userId}/${scope}/`, ownerUserId: user.userId };
    if (scope !== 'project')
        throw bad('scope must be personal, shared or project');
    if (typeof projectId !== 'string' || projectId === '')
        throw bad('projectId is required for the project scope');
    const project = ctx.state.projects.get(projectId);
    const member = project ? acceptedMember(project, user) : null;
    if (!member)
        throw new HttpError(404, { error: 'Not found', message: 'Project not found' });
    if (access === 'write' && member.role === 'viewer')
        throw forbidden('Viewers cannot change the files of this project');
    return { prefix: `projects/${projectId}/`, ownerUserId: project.ownerUserId };
}

module.exports = {
    checkPath, checkName, checkFlag, joinPath, parentOf, baseName, acceptedMember, resolveScope, bad, forbidden,
};
