'use strict';
// Projects, their members (owner, editor, viewer; pending or accepted) and
// invitations by e-mail. Only the owner manages a project; editors and viewers
// differ only in what they may do with its files.

const { HttpError, randomHex, randomToken } = require('../http-util');
const { tierLimits, MIB } = require('./accounts');
const { acceptedMember, bad, forbidden } = require('./scopes');
const { isEmailAddress } = require('./quickshare');

const projectNotFound = () => new HttpError(404, { error: 'Not found', message: 'Project not found' });
const memberNotFound = () => new HttpError(404, { error: 'Not found', message: 'Member not found' });
const sameEmail = (a, b) => String(a).toLowerCase() === String(b).toLowerCase();

function requireMembership(ctx, user, projectId) {
    const project = typeof projectId === 'string' ? ctx.state.projects.get(projectId) : undefined;
    const member = project ? acceptedMember(project, user) : null;
    if (!member)
        throw projectNotFound();
    return { project, member };
}

function requireOwner(ctx, user, projectId) {
    const found = requireMembership(ctx, user, projectId);
    if (found.member.role !== 'owner')
        throw forbidden('Only the project owner can do this');
    return found;
}

function checkProjectName(name) {
    if (typeof name !== 'string' || name.trim() === '')
        throw bad('name must not be empty');
    if (name.trim().length > 100)
        throw bad('name is too long');
    return name.trim();
}

function checkRole(role) {
    if (role !== 'editor' && role !== 'viewer')
        throw bad('role must be editor or viewer');
    return role;
}

function findMember(project, memberId) {
    const member = project.members.find((m) => m.id === memberId);
    if (!member)
        throw memberNotFound();
    return member;
}

async function summary(ctx, project, user) {
    const member = acceptedMember(project, user);
    return {
        id: project.id,
        name: project.name,
        slug: project.slug,
        status: 'active',
        usedMB: (await ctx.blobs.totalBytes(`projects/${project.id}/`)) / MIB,
        role: member ? member.role : '',
        memberCount: project.members.filter((m) => m.status === 'accepted').length,
        createdAt: project.createdAt,
    };
}

function memberView(m) {
    return {
        id: m.id,
        email: m.email,
        displayName: m.displayName,
        role: m.role,
        status: m.status,
        invitedAt: m.invitedAt,
        acceptedAt: m.acceptedAt,
    };
}

async function list(ctx, r, user) {
    const mine = [...ctx.state.projects.values()].filter((p) => acceptedMember(p, user));
    const projects = [];
    for (const project of mine)
        projects.push(await summary(ctx, project, user));
    return { projects };
}

async function create(ctx, r, user, body) {
    const name = checkProjectName(body.name);
    const owned = [...ctx.state.projects.values()].filter((p) => p.ownerUserId === user.userId).length;
    const { maxProjects } = tierLimits(ctx);
    if (owned >= maxProjects)
        throw new HttpError(403, { error: 'Project limit reached', message: `Your plan allows ${maxProjects} project(s)` });

    const now = new Date().toISOString();
    const id = `prj_${randomHex(8)}`;
    const project = {
        id,
        name,
        slug: `${name.toLowerCase().replace(/[^a-z0-9]+/g, '-').replace(/^-+|-+$/g, '') || 'project'}-${id.slice(4, 10)}`,
        ownerUserId: user.userId,
        createdAt: now,
        members: [{
            id: `mem_${randomHex(8)}`, userId: user.userId, email: user.email, displayName: user.displayName,
            role: 'owner', status: 'accepted', invitedAt: now, acceptedAt: now, invitationToken: null, invitedBy: null,
        }],
    };
    ctx.state.projects.set(id, project);
    r.status = 201;
    return { project: await summary(ctx, project, user) };
}

async function update(ctx, r, user, body) {
    const { project } = requireOwner(ctx, user, body.projectId);
    project.name = checkProjectName(body.name);
    return { project: await summary(ctx, project, user) };
}

async function remove(ctx, r, user, body) {
    const { project } = requireOwner(ctx, user, body.projectId);
    for (const blob of await ctx.blobs.list(`projects/${project.id}/`))
        await ctx.blobs.remove(blob.name);
    ctx.state.projects.delete(project.id);
    return { success: true };
}

function members(ctx, r, user, body) {
    const { project } = requireMembership(ctx, user, body.projectId);
    return { members: project.members.map(memberView) };
}

function invite(ctx, r, user, body) {
    const { project } = requireOwner(ctx, user, body.projectId);
    if (!isEmailAddress(body.email))
        throw bad('email is not an e-mail address');
    const role = checkRole(body.role);
    if (project.members.some((m) => sameEmail(m.email, body.email)))
        throw new HttpError(409, { error: 'Conflict', message: `${body.email} is already a member of this project` });
    const { maxCollabsPerProject } = tierLimits(ctx);
    if (project.members.filter((m) => m.role !== 'owner').length >= maxCollabsPerProject)
        throw new HttpError(403, { error: 'Collaborator limit reached', message: `Your plan allows ${maxCollabsPerProject} collaborator(s) per project` });

    const member = {
        id: `mem_${randomHex(8)}`, userId: null, email: body.email, displayName: '',
        role, status: 'pending', invitedAt: new Date().toISOString(), acceptedAt: null,
        invitationToken: randomToken(24), invitedBy: user.displayName || user.email,
    };
    project.members.push(member);
    ctx.state.sentEmails.push({ kind: 'invitation', to: body.email, projectId: project.id });
    r.status = 201;
    return { member: memberView(member) };
}

function updateRole(ctx, r, user, body) {
    const { project } = requireOwner(ctx, user, body.projectId);
    const member = findMember(project, body.memberId);
    if (member.role === 'owner')
        throw bad("The owner's role changes only by a transfer of ownership");
    member.role = checkRole(body.role);
    return { member: memberView(member) };
}

function removeMember(ctx, r, user, body) {
    const { project } = requireOwner(ctx, user, body.projectId);
    const member = findMember(project, body.memberId);
    if (member.role === 'owner')
        throw bad('The owner cannot be removed');
    project.members = project.members.filter((m) => m !== member);
    return { success: true };
}

function transferOwnership(ctx, r, user, body) {
    const { project, member: owner } = requireOwner(ctx, user, body.projectId);
    const target = findMember(project, body.newOwnerMemberId);
    if (target === owner)
        throw bad('The member already owns the project');
    if (target.status !== 'accepted')
        throw bad('Ownership can only go to a member who has accepted the invitation');
    target.role = 'owner';
    owner.role = 'editor';
    project.ownerUserId = target.userId;
    return { success: true };
}

function invitations(ctx, r, user) {
    const out = [];
    for (const project of ctx.state.projects.values()) {
        for (const m of project.members) {
            if (m.status === 'pending' && sameEmail(m.email, user.email)) {
                out.push({
                    projectId: project.id, projectName: project.name, invitedBy: m.invitedBy,
                    role: m.role, invitedAt: m.invitedAt, invitationToken: m.invitationToken,
                });
            }
        }
    }
    return { invitations: out };
}

async function acceptInvite(ctx, r, user, body) {
    const project = typeof body.projectId === 'string' ? ctx.state.projects.get(body.projectId) : undefined;
    const member = project && typeof body.invitationToken === 'string' && body.invitationToken !== ''
        ? project.members.find((m) => m.status === 'pending' && m.invitationToken === body.invitationToken
                                      && sameEmail(m.email, user.email))
        : undefined;
    if (!member)
        throw new HttpError(404, { error: 'Not found', message: 'Invitation not found' });
    if (acceptedMember(project, user))
        throw new HttpError(409, { error: 'Conflict', message: 'You are already a member of this project' });
    Object.assign(member, {
        userId: user.userId, displayName: user.displayName, status: 'accepted',
        acceptedAt: new Date().toISOString(), invitationToken: null,
    });
    return { project: await summary(ctx, project, user) };
}

function pendingInvitationCount(ctx, user) {
    return invitations(ctx, null, user).invitations.length;
}

function projectCount(ctx, user) {
    return [...ctx.state.projects.values()].filter((p) => acceptedMember(p, user)).length;
}

// Account deletion: owned projects go with their files, memberships elsewhere end.
async function removeAccountFromProjects(ctx, user) {
    for (const project of [...ctx.state.projects.values()]) {
        if (project.ownerUserId === user.userId) {
            for (const blob of await ctx.blobs.list(`projects/${project.id}/`))
                await ctx.blobs.remove(blob.name);
            ctx.state.projects.delete(project.id);
        } else {
            project.members = project.members.filter((m) => m.userId !== user.userId);
        }
    }
}

module.exports = {
    pendingInvitationCount,
    projectCount,
    removeAccountFromProjects,
    routes: [
        { path: '/api/projects/list', handler: list },
        { path: '/api/projects/create', handler: create },
        { path: '/api/projects/update', handler: update },
        { path: '/api/projects/delete', handler: remove },
        { path: '/api/projects/members', handler: members },
        { path: '/api/projects/invite', handler: invite },
        { path: '/api/projects/update-role', handler: updateRole },
        { path: '/api/projects/remove-member', handler: removeMember },
        { path: '/api/projects/transfer-ownership', handler: transferOwnership },
        { path: '/api/projects/invitations', handler: invitations },
        { path: '/api/projects/accept-invite', handler: acceptInvite },
    ],
};
