// Minisign signing with Ed25519 from node:crypto: the public key in the
// updater's format (base64 of the two-line key file) and signature files
// (prehashed "ED" form: the file's BLAKE2b-512 digest is what gets signed).
import { createHash, createPrivateKey, createPublicKey, randomBytes, sign } from 'node:crypto';

const PKCS8_ED25519_PREFIX = Buffer.from('302e020100300506032b657004220420', 'hex');

// `seed` is 32 bytes; the same seed always gives the same key pair and id.
export function createSigner(seed = randomBytes(32)) {
  if (seed.length !== 32) throw new Error('a minisign seed is 32 bytes');
  const privateKey = createPrivateKey({ key: Buffer.concat([PKCS8_ED25519_PREFIX, seed]), format: 'der', type: 'pkcs8' });
  const publicRaw = createPublicKey(privateKey).export({ format: 'der', type: 'spki' }).subarray(-32);
  const keyId = createHash('sha256').update(publicRaw).digest().subarray(0, 8);
  // Minisign shows the id as the little-endian 64-bit number in hex.
  const keyIdHex = Buffer.from(keyId).reverse().toString('hex').toUpperCase();
  const keyLine = Buffer.concat([Buffer.from('Ed'), keyId, publicRaw]).toString('base64');
  const keyFile = `untrusted comment: minisign public key: ${keyIdHex}\n${keyLine}\n`;
  return {
    keyId,
    publicKeyRaw: publicRaw,
    publicKeyFile: keyFile,
    pubkey: Buffer.from(keyFile).toString('base64'),
    // The signature file's text for `data`.
    signFile(data, fileName = 'file') {
      return this.signDigest(createHash('blake2b512').update(data).digest(), fileName);
    },
    // The same for a file known by its BLAKE2b-512 digest (a file too large to hold).
    signDigest(digest, fileName = 'file') {
      const signature = sign(null, digest, privateKey);
      const trusted = `timestamp:${Math.floor(Date.now() / 1000)}\tfile:${fileName}\thashed`;
      const global = sign(null, Buffer.concat([signature, Buffer.from(trusted)]), privateKey);
      return [
        `untrusted comment: signature from minisign secret key`,
        Buffer.concat([Buffer.from('ED'), keyId, signature]).toString('base64'),
        `trusted comment: ${trusted}`,
        global.toString('base64'),
        '',
      ].join('\n');
    },
  };
}
