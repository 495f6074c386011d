#!/usr/bin/env node
'use strict';
// Gives the demo's Google account a lived-in look on running stand-ins:
// folders of short generated tones in personal storage, a QuickShare folder
// with a live link, a project the user owns with two members, a project of
// someone else's where the user is a viewer, and one invitation still
// pending. Everything goes through the backend's own API and SAS grants, as
// the plug-in would do it; only the sign-ins come from the test control that
// hands out tokens. The tests never run this: they keep their own fixtures.
//
//   node tools/standins/seed-demo.js        (QM_BACKEND_URL or QM_BACKEND_PORT name the stand-ins)

const base = process.env.QM_BACKEND_URL || `http://127.0.0.1:${process.env.QM_BACKEND_PORT || 47110}`;

const TESTER = null;   // the stand-ins' default user, who signs in in the demo
const ALICE = { email: 'alice@quillmere.test', name: 'Alice Moreau' };
const BOB = { email: 'bob@quillmere.test', name: 'Bob Lindqvist' };
const CAROL = { email: 'carol@quillmere.test', name: 'Carol Achebe' };

async function call(path, body, method = 'POST') {
    const response = await fetch(base + path, {
        method,
        headers: { 'Content-Type': 'application/json' },
        body: body === undefined ? undefined : JSON.stringify(body),
    });
    const text = await response.text();
    if (!response.ok)
        throw new Error(`${path} answered ${response.status}: ${text.slice(0, 200)}`);
    return text === '' ? {} : JSON.parse(text);
}

async function signIn(user) {
    const answer = await call('/__test/issue-token', user ? { provider: 'google', user } : { provider: 'google' });
    const api = (path, body = {}) => call(path, { oauthProvider: 'google', oauthToken: answer.access_token, ...body });
    return { email: answer.user.email, api };
}

// A mono 16-bit WAV of a few partials with a soft attack and decay.
function tone(seconds, frequencies, sampleRate = 22050) {
    const frames = Math.round(seconds * sampleRate);
    const data = Buffer.alloc(frames * 2);
    for (let i = 0; i < frames; ++i) {
        const t = i / sampleRate;
        const envelope = Math.min(1, t / 0.01) * Math.exp(-3 * t / seconds);
        let sample = 0;
        frequencies.forEach((f, n) => { sample += Math.sin(2 * Math.PI * f * t) / (n + 1); });
        data.writeInt16LE(Math.round(12000 * envelope * sample / frequencies.length), i * 2);
    }
    const header = Buffer.alloc(44);
    header.write('RIFF', 0);
    header.writeUInt32LE(36 + data.length, 4);
    header.write('WAVEfmt ', 8);
    header.writeUInt32LE(16, 16);
    header.writeUInt16LE(1, 20);               // PCM
    header.writeUInt16LE(1, 22);               // mono
    header.writeUInt32LE(sampleRate, 24);
    header.writeUInt32LE(sampleRate * 2, 28);
    header.writeUInt16LE(2, 32);
    header.writeUInt16LE(16, 34);
    header.write('data', 36);
    header.writeUInt32LE(data.length, 40);
    return Buffer.concat([header, data]);
}

// Writes one blob through a blob-level write grant; a path ending in "/" is
// an empty folder's marker.
async function put(who, scope, path, bytes, projectId = '') {
    const grant = await who.api('/api/storage/sas', { scope, permissions: 'write', blobPath: path, projectId });
    const response = await fetch(grant.sasUrl, {
        method: 'PUT',
        headers: { 'x-ms-blob-type': 'BlockBlob', 'x-ms-version': '2021-08-06', 'Content-Type': 'application/octet-stream' },
        body: bytes,
    });
    if (!response.ok)
        throw new Error(`writing ${scope}/${path} answered ${response.status}`);
}

async function acceptInvitationTo(who, projectId) {
    const { invitations } = await who.api('/api/projects/invitations');
    const invitation = invitations.find((i) => i.projectId === projectId);
    if (!invitation)
        throw new Error(`${who.email} has no invitation to ${projectId}`);
    await who.api('/api/projects/accept-invite', { projectId, invitationToken: invitation.invitationToken });
}

async function main() {
    // Enough room for several projects with members.
    await call('/__test/configure', { tier: 'starter' });

    const tester = await signIn(TESTER);
    const alice = await signIn(ALICE);
    const bob = await signIn(BOB);
    const carol = await signIn(CAROL);

    // Personal storage.
    await put(tester, 'personal', 'Drums/kick.wav', tone(0.6, [55, 110]));
    await put(tester, 'personal', 'Drums/snare.wav', tone(0.4, [180, 330, 1250]));
    await put(tester, 'personal', 'Drums/hat.wav', tone(0.2, [6000, 8200]));
    await put(tester, 'personal', 'Vocals/take 1.wav', tone(2.0, [220, 440, 660]));
    await put(tester, 'personal', 'Vocals/take 2.wav', tone(2.0, [247, 494, 741]));
    await put(tester, 'personal', 'Bass/bassline.wav', tone(1.5, [41.2, 82.4]));
    await put(tester, 'personal', 'Sketches/', Buffer.alloc(0));
    await put(tester, 'personal', 'mix v1.wav', tone(3.0, [130.8, 164.8, 196, 261.6]));

    // A QuickShare folder with a live link.
    await put(tester, 'shared', 'Mix for Sam/mix v2.wav', tone(3.0, [146.8, 185, 220, 293.7]));
    await put(tester, 'shared', 'Mix for Sam/notes.wav', tone(1.0, [440]));
    await tester.api('/api/quickshare/create', { folderPath: 'Mix for Sam', permissions: 'read' });

    // A project the tester owns, with an editor and a viewer who accepted.
    const { project: album } = await tester.api('/api/projects/create', { name: 'Album Sessions' });
    await tester.api('/api/projects/invite', { projectId: album.id, email: ALICE.email, role: 'editor' });
    await tester.api('/api/projects/invite', { projectId: album.id, email: BOB.email, role: 'viewer' });
    await acceptInvitationTo(alice, album.id);
    await acceptInvitationTo(bob, album.id);
    await put(tester, 'project', 'Stems/guitar.wav', tone(2.5, [196, 246.9, 293.7]), album.id);
    await put(tester, 'project', 'Stems/keys.wav', tone(2.5, [261.6, 329.6, 392]), album.id);
    await put(alice, 'project', 'Reference/demo bounce.wav', tone(3.0, [110, 220, 330]), album.id);

    // Someone else's project where the tester only listens.
    const { project: live } = await alice.api('/api/projects/create', { name: 'Live Set' });
    await alice.api('/api/projects/invite', { projectId: live.id, email: tester.email, role: 'viewer' });
    await acceptInvitationTo(tester, live.id);
    await put(alice, 'project', 'Set 1/opener.wav', tone(2.0, [98, 196, 392]), live.id);
    await put(alice, 'project', 'Set 1/closer.wav', tone(2.0, [87.3, 174.6, 349.2]), live.id);

    // An invitation the tester has not answered yet.
    const { project: remix } = await carol.api('/api/projects/create', { name: 'Remix Contest' });
    await carol.api('/api/projects/invite', { projectId: remix.id, email: tester.email, role: 'editor' });

    console.log(`seeded ${tester.email}: personal folders, a QuickShare link, projects "Album Sessions" (owner) and "Live Set" (viewer), an invitation to "Remix Contest"`);
}

main().catch((error) => {
    console.error(`seed-demo: ${error.message}`);
    process.exit(1);
});
