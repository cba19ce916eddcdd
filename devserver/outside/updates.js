// The update manifest and its installer, signed with a minisign key. The key
// comes from DEVSERVER_UPDATE_KEY_SEED (64 hex digits) so a build can carry
// the matching public key; without it each start makes a fresh key.
import { createSigner } from './minisign.js';
import { bytes } from '../routes/files.js';
import { httpError } from '../http_util.js';

const seedHex = process.env.DEVSERVER_UPDATE_KEY_SEED;
if (seedHex && !/^[0-9a-fA-F]{64}$/.test(seedHex)) throw new Error('DEVSERVER_UPDATE_KEY_SEED must be 64 hex digits');
const signer = createSigner(seedHex ? Buffer.from(seedHex, 'hex') : undefined);

const DEFAULTS = {
  version: '0.2.11', // the running version: nothing is offered until a test says so
  notes: 'إصلاحات وتحسينات',
  pub_date: null,
  platforms: ['windows-x86_64-nsis', 'windows-x86_64', 'linux-x86_64'],
  topLevel: false, // `url` and `signature` at the top level instead of `platforms`
  status: 200, // status of the manifest answer
  rawBody: null, // a manifest text served as is (for unreadable manifests)
  badSignature: false, // sign other bytes than the installer's
  installerSize: 4096,
  installerStatus: 200,
};

export function configureUpdate(state, options = {}) {
  if (options.reset || !state.update) state.update = { ...DEFAULTS };
  for (const key of Object.keys(DEFAULTS)) if (key in options) state.update[key] = options[key];
}

export function installerName(version) {
  return `Kalvo_${version}_x64-setup.exe`;
}

export function installerBytes(update) {
  const head = Buffer.from(`KALVO TEST INSTALLER ${update.version}\n`);
  const out = Buffer.alloc(Math.max(update.installerSize, head.length), 0x2e);
  head.copy(out);
  return out;
}

export function updateInfo(state, base) {
  configureUpdate(state);
  return {
    manifest_url: `${base}/downloads/latest.json`,
    installer_url: `${base}/downloads/${installerName(state.update.version)}`,
    pubkey: signer.pubkey,
    public_key_file: signer.publicKeyFile,
    config: state.update,
  };
}

function manifest({ state, base }) {
  configureUpdate(state);
  const update = state.update;
  if (update.rawBody !== null) return bytes(Buffer.from(update.rawBody), 'application/json', update.status);
  if (update.status !== 200) throw httpError(update.status, 'release not found');
  const file = installerBytes(update);
  const signed = update.badSignature ? Buffer.concat([file, Buffer.from('tampered')]) : file;
  const entry = {
    url: `${base}/downloads/${installerName(update.version)}`,
    signature: Buffer.from(signer.signFile(signed, installerName(update.version))).toString('base64'),
  };
  const body = { version: update.version, notes: update.notes, pub_date: update.pub_date ?? new Date().toISOString() };
  if (update.topLevel) Object.assign(body, entry);
  else body.platforms = Object.fromEntries(update.platforms.map((key) => [key, entry]));
  return body;
}

function installer({ state, params }) {
  configureUpdate(state);
  if (params.file !== installerName(state.update.version)) throw httpError(404, 'not found');
  if (state.update.installerStatus !== 200) throw httpError(state.update.installerStatus, 'installer unavailable');
  return bytes(installerBytes(state.update), 'application/octet-stream');
}

export const updateRoutes = [
  { method: 'GET', path: '/downloads/latest.json', op: 'updateManifest', auth: false, handler: manifest },
  { method: 'GET', path: '/downloads/:file', op: 'updateInstaller', auth: false, handler: installer },
];
