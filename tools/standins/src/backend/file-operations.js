'use strict';
// Server-side copy, move, rename and delete of files and folders. A folder is
// every blob under "<path>/" (its zero-length marker included).

const { HttpError } = require('../http-util');
const { quotaOf, MIB } = require('./accounts');
const scopes = require('./scopes');
const { revokeSharesUnder } = require('./quickshare');

const { checkPath, checkName, checkFlag, joinPath, parentOf, baseName, resolveScope, bad } = scopes;

const notFound = () => new HttpError(404, { error: 'Not found', message: 'The item does not exist' });
const conflict = (name) => new HttpError(409, {
    error: 'Conflict', message: `An item named "${name}" already exists in this location`,
});

// The blobs of one item, each with the part of its name after the item's path.
async function itemBlobs(ctx, prefix, path, isFolder) {
    if (isFolder) {
        const root = `${prefix}${path}`;
        return (await ctx.blobs.list(`${root}/`)).map((b) => ({ ...b, rest: b.name.slice(root.length) }));
    }
    const blobs = await ctx.blobs.list(`${prefix}${path}`);
    return blobs.filter((b) => b.name === `${prefix}${path}`).map((b) => ({ ...b, rest: '' }));
}

// A name is taken by a file or by a folder of that name.
async function nameTaken(ctx, prefix, path) {
    return (await ctx.blobs.exists(`${prefix}${path}`)) || (await ctx.blobs.list(`${prefix}${path}/`)).length > 0;
}

async function freeName(ctx, prefix, folder, name, isFolder) {
    const dot = name.lastIndexOf('.');
    const [stem, ext] = !isFolder && dot > 0 ? [name.slice(0, dot), name.slice(dot)] : [name, ''];
    for (let n = 1; n < 1000; ++n) {
        const candidate = joinPath(folder, `${stem} (${n})${ext}`);
        if (!(await nameTaken(ctx, prefix, candidate)))
            return candidate;
    }
    throw new HttpError(409, { error: 'Conflict', message: 'No free name left for this item' });
}

async function allItemBlobs(ctx, prefix, path) {
    return [...await itemBlobs(ctx, prefix, path, false), ...await itemBlobs(ctx, prefix, path, true)];
}

const bytesOf = (blobs) => blobs.reduce((sum, b) => sum + b.size, 0);

async function transfer(ctx, user, body, isMove) {
    const scope = body.scope;
    const destScope = body.destScope === undefined || body.destScope === '' ? scope : body.destScope;
    const projectId = body.projectId === undefined ? '' : body.projectId;
    const sourcePath = checkPath(body.sourcePath, 'sourcePath');
    const destinationFolder = checkPath(body.destinationFolder, 'destinationFolder', { allowEmpty: true });
    const isFolder = checkFlag(body.isFolder, 'isFolder');
    const resolution = body.conflictResolution;
    if (resolution !== undefined && resolution !== 'replace' && resolution !== 'keepBoth')
        throw bad('conflictResolution must be replace or keepBoth');

    const source = resolveScope(ctx, user, scope, scope === 'project' ? projectId : '', isMove ? 'write' : 'read');
    const dest = resolveScope(ctx, user, destScope, destScope === 'project' ? projectId : '', 'write');

    const items = await itemBlobs(ctx, source.prefix, sourcePath, isFolder);
    if (items.length === 0)
        throw notFound();

    const sourceFull = source.prefix + sourcePath;
    if (isFolder && `${dest.prefix}${destinationFolder}/`.startsWith(`${sourceFull}/`))
        throw bad('A folder cannot be moved or copied into itself');

    const name = baseName(sourcePath);
    let targetPath = joinPath(destinationFolder, name);
    const sameItem = dest.prefix + targetPath === sourceFull;
    if (sameItem && isMove)
        throw bad('The item is already in this location');

    let replaced = [];
    if (await nameTaken(ctx, dest.prefix, targetPath)) {
        if (resolution === undefined)
            throw conflict(name);
        if (resolution === 'keepBoth') {
            targetPath = await freeName(ctx, dest.prefix, destinationFolder, name, isFolder);
        } else {
            if (sameItem || sourceFull.startsWith(`${dest.prefix}${targetPath}/`))
                throw bad('An item cannot replace itself or a folder that holds it');
            replaced = await allItemBlobs(ctx, dest.prefix, targetPath);
        }
    }

    // A move inside one account takes no new space; a copy, or a move into
    // another owner's project, does.
    const sizeBytes = bytesOf(items);
    const addedBytes = (isMove && dest.ownerUserId === source.ownerUserId ? 0 : sizeBytes) - bytesOf(replaced);
    if (addedBytes > 0) {
        const ownerQuota = await quotaOf(ctx, dest.ownerUserId);
        if (ownerQuota.used + addedBytes / MIB > ownerQuota.total)
            throw new HttpError(403, { error: 'Quota exceeded', message: 'Not enough storage left for this item', quota: ownerQuota });
    }

    for (const blob of replaced)
        await ctx.blobs.remove(blob.name);
    for (const blob of items)
        await ctx.blobs.copy(blob.name, `${dest.prefix}${targetPath}${blob.rest}`);
    if (isMove) {
        for (const blob of items)
            await ctx.blobs.remove(blob.name);
        if (scope === 'shared')
            revokeSharesUnder(ctx, user, sourcePath);
    }

    const deleted = (isMove ? items : []).concat(replaced);
    return {
        success: true,
        newPath: targetPath,
        itemsProcessed: items.length,
        sizeCopiedMB: sizeBytes / MIB,
        sizeDeletedMB: bytesOf(deleted) / MIB,
        itemsDeleted: deleted.length,
        quota: await quotaOf(ctx, user.userId),
    };
}

async function rename(ctx, r, user, body) {
    const projectId = body.projectId === undefined ? '' : body.projectId;
    const sourcePath = checkPath(body.sourcePath, 'sourcePath');
    const newName = checkName(body.newName, 'newName');
    const isFolder = checkFlag(body.isFolder, 'isFolder');
    const { prefix } = resolveScope(ctx, user, body.scope, projectId, 'write');

    const items = await itemBlobs(ctx, prefix, sourcePath, isFolder);
    if (items.length === 0)
        throw notFound();
    const targetPath = joinPath(parentOf(sourcePath), newName);
    if (targetPath === sourcePath)
        throw bad('The new name is the same as the current one');
    if (await nameTaken(ctx, prefix, targetPath))
        throw conflict(newName);

    for (const blob of items)
        await ctx.blobs.copy(blob.name, `${prefix}${targetPath}${blob.rest}`);
    for (const blob of items)
        await ctx.blobs.remove(blob.name);
    if (body.scope === 'shared')
        revokeSharesUnder(ctx, user, sourcePath);

    return {
        success: true,
        newPath: targetPath,
        itemsProcessed: items.length,
        sizeCopiedMB: 0,
        sizeDeletedMB: 0,
        itemsDeleted: 0,
        quota: await quotaOf(ctx, user.userId),
    };
}

async function deleteItem(ctx, r, user, body) {
    const projectId = body.projectId === undefined ? '' : body.projectId;
    const path = checkPath(body.path, 'path');
    const isFolder = checkFlag(body.isFolder, 'isFolder');
    const { prefix } = resolveScope(ctx, user, body.scope, projectId, 'write');

    const items = await itemBlobs(ctx, prefix, path, isFolder);
    if (items.length === 0)
        throw notFound();
    for (const blob of items)
        await ctx.blobs.remove(blob.name);
    if (body.scope === 'shared')
        revokeSharesUnder(ctx, user, path);

    return {
        success: true,
        newPath: '',
        itemsProcessed: items.length,
        sizeCopiedMB: 0,
        sizeDeletedMB: bytesOf(items) / MIB,
        itemsDeleted: items.length,
        quota: await quotaOf(ctx, user.userId),
    };
}

module.exports = {
    routes: [
        { path: '/api/storage/copy', handler: (ctx, r, user, body) => transfer(ctx, user, body, false) },
        { path: '/api/storage/move', handler: (ctx, r, user, body) => transfer(ctx, user, body, true) },
        { path: '/api/storage/rename', handler: rename },
        { path: '/api/storage/delete-item', handler: deleteItem },
    ],
};
