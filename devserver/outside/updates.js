// The update manifest and its installer, signed with a minisign key. The key
// comes from DEVSERVER_UPDATE_KEY_SEED (64 hex digits); without it, from the
// published development seed below, whose public key development builds
// carry (update_dev_pubkey.txt). It signs nothing but test installers.
import { createSigner } from './minisign.js';
import { bytes } from '../routes/files.js';
import { httpError } from '../http_util.js';
import { checkLargeName, largeInstallerEntry, sendLargeInstaller } from './large_installer.js';

const DEVELOPMENT_SEED = '6b616c766f2d646576656c6f706d656e742d7570646174652d6b65792d303031';
const seedHex = process.env.DEVSERVER_UPDATE_KEY_SEED || DEVELOPMENT_SEED;
if (!/^[0-9a-fA-F]{64}$/.test(seedHex)) throw new Error('DEVSERVER_UPDATE_KEY_SEED must be 64 hex digits');
const signer = createSigner(Buffer.from(seedHex, 'hex'));
// A key nobody trusts, for signatures that must be refused on their key id.
const otherSigner = createSigner();

const DEFAULTS = {
  version: '0.2.11', // the running version: nothing is offered until a test says so
  notes: 'إصلاحات وتحسينات',
  pub_date: null,
  platforms: ['windows-x86_64-nsis', 'windows-x86_64', 'linux-x86_64'],
  topLevel: false, // `url` and `signature` at the top level instead of `platforms`
  status: 200, // status of the manifest answer
  rawBody: null, // a manifest text served as is (for unreadable manifests)
  badSignature: false, // sign other bytes than the installer's
  tampered: false, // serve the installer with one byte changed after signing
  otherKey: false, // sign with a key the program does not trust
  marker: null, // the test installer writes its arguments, one a line, into this file
  installerSize: 4096,
  installerStatus: 200,
  largeInstaller: null, // {size, announced, endless}: an installer streamed from /downloads/large/ (large_installer.js)
};

export function configureUpdate(state, options = {}) {
  if (options.reset || !state.update) state.update = { ...DEFAULTS };
  for (const key of Object.keys(DEFAULTS)) if (key in options) state.update[key] = options[key];
}

export function installerName(version) {
  return `Kalvo_${version}_x64-setup.exe`;
}

// A shell script (the installer's stand-in): it records its arguments in the
// marker file when one is set and exits 0; the padding after "exit" is never read.
export function installerBytes(update) {
  const quoted = update.marker ? `'${String(update.marker).replaceAll("'", "'\\''")}'` : null;
  const record = quoted ? `printf '%s\\n' "$@" > ${quoted}\n` : '';
  const head = Buffer.from(`#!/bin/sh\n# KALVO TEST INSTALLER ${update.version}\n${record}exit 0\n`);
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
  const name = installerName(update.version);
  const keys = update.otherKey ? otherSigner : signer;
  let entry;
  if (update.largeInstaller) {
    entry = largeInstallerEntry({ head: installerBytes({ ...update, installerSize: 0 }), large: update.largeInstaller, name, base, signer: keys });
  } else {
    const file = installerBytes(update);
    const signed = update.badSignature ? Buffer.concat([file, Buffer.from('tampered')]) : file;
    entry = { url: `${base}/downloads/${name}`, signature: Buffer.from(keys.signFile(signed, name)).toString('base64') };
  }
  const body = { version: update.version, notes: update.notes, pub_date: update.pub_date ?? new Date().toISOString() };
  if (update.topLevel) Object.assign(body, entry);
  else body.platforms = Object.fromEntries(update.platforms.map((key) => [key, entry]));
  return body;
}

function installer({ state, params }) {
  configureUpdate(state);
  if (params.file !== installerName(state.update.version)) throw httpError(404, 'not found');
  if (state.update.installerStatus !== 200) throw httpError(state.update.installerStatus, 'installer unavailable');
  const file = installerBytes(state.update);
  if (state.update.tampered) file[file.length - 1] ^= 0x01;
  return bytes(file, 'application/octet-stream');
}

function largeInstaller({ state, params, res }) {
  configureUpdate(state);
  const update = state.update;
  if (!update.largeInstaller) throw httpError(404, 'not found');
  checkLargeName(params, installerName(update.version));
  return sendLargeInstaller({ res, head: installerBytes({ ...update, installerSize: 0 }), large: update.largeInstaller });
}

export const updateRoutes = [
  { method: 'GET', path: '/downloads/latest.json', op: 'updateManifest', auth: false, handler: manifest },
  { method: 'GET', path: '/downloads/:file', op: 'updateInstaller', auth: false, handler: installer },
  { method: 'GET', path: '/downloads/large/:file', op: 'updateInstaller', auth: false, handler: largeInstaller },
];
