'use strict';
// The backend's own access to blob storage: the one container that holds all
// scopes, server-side copy and delete, and minting of SAS URLs for clients.

const {
    BlobServiceClient, StorageSharedKeyCredential, generateBlobSASQueryParameters,
    BlobSASPermissions, ContainerSASPermissions, SASProtocol,
} = require('@azure/storage-blob');

// A grant may start a little in the past so that a client whose clock runs
// behind can still use it at once.
const START_SKEW_MS = 5 * 60 * 1000;

function encodeBlobName(name) {
    return name.split('/').map(encodeURIComponent).join('/');
}

class BlobStore {
    constructor(settings) {
        this.settings = settings;
        this.credential = new StorageSharedKeyCredential(settings.blobAccount, settings.blobAccountKey);
        this.service = new BlobServiceClient(settings.blobServiceUrl, this.credential, { retryOptions: { maxTries: 1 } });
        this.container = this.service.getContainerClient(settings.container);
    }

    async ensureContainer(timeoutMs = 10000) {
        const deadline = Date.now() + timeoutMs;
        for (;;) {
            try {
                await this.container.createIfNotExists();
                return;
            } catch (err) {
                if (Date.now() > deadline)
                    throw new Error(`blob storage at ${this.settings.blobServiceUrl} did not answer: ${err.message}`);
                await new Promise((resolve) => setTimeout(resolve, 200));
            }
        }
    }

    async list(prefix) {
        const out = [];
        for await (const item of this.container.listBlobsFlat({ prefix }))
            out.push({ name: item.name, size: item.properties.contentLength || 0 });
        return out;
    }

    async totalBytes(prefix) {
        return (await this.list(prefix)).reduce((sum, b) => sum + b.size, 0);
    }

    async exists(name) {
        return this.container.getBlobClient(name).exists();
    }

    async copy(sourceName, targetName) {
        const sourceUrl = this.blobSasUrl(sourceName, BlobSASPermissions.parse('r'), Date.now() + 10 * 60 * 1000);
        const poller = await this.container.getBlobClient(targetName).beginCopyFromURL(sourceUrl);
        await poller.pollUntilDone();
    }

    async remove(name) {
        await this.container.getBlobClient(name).deleteIfExists();
    }

    async removeAll() {
        for (const blob of await this.list(''))
            await this.remove(blob.name);
    }

    containerUrl() {
        return `${this.settings.blobServiceUrl}/${encodeURIComponent(this.settings.container)}`;
    }

    sasQuery(fields, expiresAtMs) {
        const expiresOn = new Date(expiresAtMs);
        const startsOn = new Date(Math.min(Date.now() - START_SKEW_MS, expiresAtMs - 60 * 1000));
        return generateBlobSASQueryParameters({
            containerName: this.settings.container,
            startsOn,
            expiresOn,
            // Plain http is allowed because the storage emulator listens on loopback only.
            protocol: SASProtocol.HttpsAndHttp,
            ...fields,
        }, this.credential).toString();
    }

    containerSasUrl(permissionLetters, expiresAtMs) {
        const permissions = ContainerSASPermissions.parse(permissionLetters);
        return `${this.containerUrl()}?${this.sasQuery({ permissions }, expiresAtMs)}`;
    }

    blobSasUrl(name, permissions, expiresAtMs) {
        const perms = typeof permissions === 'string' ? BlobSASPermissions.parse(permissions) : permissions;
        return `${this.containerUrl()}/${encodeBlobName(name)}?${this.sasQuery({ blobName: name, permissions: perms }, expiresAtMs)}`;
    }
}

module.exports = { BlobStore };
