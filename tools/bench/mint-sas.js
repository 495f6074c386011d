'use strict';
// Creates the benchmark's container in a storage emulator and prints a
// container SAS URL for it (read, add, create, write, delete, list; 3 hours).
// The account and its key come from the environment (standins.conf), never
// from this file.
//   QM_AZURITE_ACCOUNT=... QM_AZURITE_ACCOUNT_KEY=... node mint-sas.js PORT CONTAINER

const path = require('node:path');
const {
    BlobServiceClient, StorageSharedKeyCredential, generateBlobSASQueryParameters,
    ContainerSASPermissions, SASProtocol,
} = require(path.join(__dirname, '..', 'standins', 'node_modules', '@azure', 'storage-blob'));

async function main() {
    const [port, container] = process.argv.slice(2);
    const account = process.env.QM_AZURITE_ACCOUNT;
    const key = process.env.QM_AZURITE_ACCOUNT_KEY;
    if (!port || !container || !account || !key)
        throw new Error('usage: QM_AZURITE_ACCOUNT=... QM_AZURITE_ACCOUNT_KEY=... node mint-sas.js PORT CONTAINER');

    const credential = new StorageSharedKeyCredential(account, key);
    const serviceUrl = `http://127.0.0.1:${port}/${account}`;
    const service = new BlobServiceClient(serviceUrl, credential, { retryOptions: { maxTries: 1 } });
    await service.getContainerClient(container).createIfNotExists();

    const now = Date.now();
    const sas = generateBlobSASQueryParameters({
        containerName: container,
        permissions: ContainerSASPermissions.parse('racwdl'),
        startsOn: new Date(now - 5 * 60 * 1000),
        expiresOn: new Date(now + 3 * 3600 * 1000),
        protocol: SASProtocol.HttpsAndHttp,
    }, credential).toString();
    process.stdout.write(`${serviceUrl}/${container}?${sas}\n`);
}

main().catch((err) => {
    process.stderr.write(`mint-sas: ${err.message}\n`);
    process.exit(1);
});
