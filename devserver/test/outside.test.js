import assert from 'node:assert/strict';
import { createHash, createPublicKey, verify } from 'node:crypto';
import http from 'node:http';
import { inflateSync } from 'node:zlib';
import { after, before, beforeEach, describe, test } from 'node:test';
import { buildPdf } from '../documents.js';
import { startDevServer } from '../controls/control.js';

const SPKI_ED25519_PREFIX = Buffer.from('302a300506032b6570032100', 'hex');

// Checks a minisign signature file against an updater-style public key the
// way a verifier reads both files.
function minisignVerifies(pubkeyBase64, signatureBase64, data) {
  const keyLine = Buffer.from(Buffer.from(pubkeyBase64, 'base64').toString().split('\n')[1], 'base64');
  const [, sigLine, trustedLine, globalLine] = Buffer.from(signatureBase64, 'base64').toString().split('\n');
  const sig = Buffer.from(sigLine, 'base64');
  const key = createPublicKey({ key: Buffer.concat([SPKI_ED25519_PREFIX, keyLine.subarray(10)]), format: 'der', type: 'spki' });
  if (sig.subarray(0, 2).toString() !== 'ED' || !sig.subarray(2, 10).equals(keyLine.subarray(2, 10))) return false;
  const digest = createHash('blake2b512').update(data).digest();
  const trusted = trustedLine.replace(/^trusted comment: /, '');
  return verify(null, digest, key, sig.subarray(10))
    && verify(null, Buffer.concat([sig.subarray(10), Buffer.from(trusted)]), key, Buffer.from(globalLine, 'base64'));
}

describe('outside services', { timeout: 240_000 }, () => {
  let dev;
  before(async () => { dev = await startDevServer({ port: 0 }); });
  after(() => dev.close());
  beforeEach(() => dev.reset());

  test('the manifest offers nothing by default, then a signed installer that verifies', async () => {
    const info = await dev.update();
    assert.equal(Buffer.from(info.pubkey, 'base64').toString().split('\n').length, 3);
    assert.equal(info.pubkey.length, 152);
    assert.equal((await (await fetch(info.manifest_url)).json()).version, '0.2.11');

    await dev.setUpdate({ version: '0.2.12', installerSize: 10_000 });
    const manifest = await (await fetch(info.manifest_url)).json();
    assert.equal(manifest.version, '0.2.12');
    assert.ok(!Number.isNaN(Date.parse(manifest.pub_date)));
    const entry = manifest.platforms['windows-x86_64-nsis'];
    assert.deepEqual(manifest.platforms['windows-x86_64'], entry);
    const installer = Buffer.from(await (await fetch(entry.url)).arrayBuffer());
    assert.equal(installer.length, 10_000);
    assert.ok(minisignVerifies(info.pubkey, entry.signature, installer));

    await dev.setUpdate({ badSignature: true });
    const tampered = (await (await fetch(info.manifest_url)).json()).platforms['windows-x86_64'];
    assert.ok(!minisignVerifies(info.pubkey, tampered.signature, installer));
  });

  test('a large installer is streamed with or without its length and signed over what is sent; an endless one never ends', async () => {
    const { manifest_url: url, pubkey } = await dev.setUpdate({ version: '0.3.0', largeInstaller: { size: 3 * 1048576 + 5, announced: false } });
    const entry = (await (await fetch(url)).json()).platforms['windows-x86_64-nsis'];
    assert.match(entry.url, /\/downloads\/large\/Kalvo_0\.3\.0_x64-setup\.exe$/);
    const unannounced = await fetch(entry.url);
    assert.equal(unannounced.headers.get('content-length'), null);
    const body = Buffer.from(await unannounced.arrayBuffer());
    assert.equal(body.length, 3 * 1048576 + 5);
    assert.ok(body.subarray(0, 10).toString().startsWith('#!/bin/sh'));
    assert.ok(minisignVerifies(pubkey, entry.signature, body));

    await dev.setUpdate({ largeInstaller: { size: 1000, announced: true } });
    assert.equal((await fetch(entry.url)).headers.get('content-length'), '1000');

    await dev.setUpdate({ largeInstaller: { endless: true } });
    const reader = (await fetch(entry.url)).body.getReader();
    let read = 0;
    while (read < 8 * 1048576) read += (await reader.read()).value.length;
    await reader.cancel();
  });

  test('manifest switches: top-level entry, 404, unreadable body', async () => {
    const { manifest_url: url } = await dev.setUpdate({ version: '0.3.0', topLevel: true });
    const top = await (await fetch(url)).json();
    assert.ok(top.url && top.signature && !top.platforms);
    await dev.setUpdate({ status: 404 });
    assert.equal((await fetch(url)).status, 404);
    await dev.setUpdate({ status: 200, rawBody: 'not json' });
    assert.equal(await (await fetch(url)).text(), 'not json');
  });

  test('tiles are 256-pixel PNGs; coordinates outside the zoom level are 404', async () => {
    const res = await fetch(`${dev.url}/tiles/12/2710/1780.png`);
    assert.equal(res.headers.get('content-type'), 'image/png');
    const png = Buffer.from(await res.arrayBuffer());
    assert.equal(png.readUInt32BE(16), 256);
    assert.equal(inflateSync(png.subarray(41, 41 + png.readUInt32BE(33))).length, 256 * (1 + 256 * 3));
    assert.equal((await fetch(`${dev.url}/tiles/2/4/0.png`)).status, 404);
  });

  test('geocoder search and reverse answer in the asked language; a point at sea gives the error object', async () => {
    const hits = await (await fetch(`${dev.url}/nominatim/search?format=jsonv2&q=%D8%B1%D9%88%D9%8A&countrycodes=om&accept-language=ar`)).json();
    assert.equal(hits[0].address.state, 'محافظة مسقط');
    assert.equal(typeof hits[0].lat, 'string');
    const en = await (await fetch(`${dev.url}/nominatim/search?format=jsonv2&q=nizwa&accept-language=en`)).json();
    assert.equal(en[0].address.town, 'Nizwa');
    const back = await (await fetch(`${dev.url}/nominatim/reverse?format=jsonv2&lat=23.5957&lon=58.5449&zoom=18&accept-language=ar`)).json();
    assert.equal(back.address.county, 'ولاية مطرح');
    assert.match(back.display_name, /روي/);
    const sea = await (await fetch(`${dev.url}/nominatim/reverse?format=jsonv2&lat=20&lon=62`)).json();
    assert.deepEqual(sea, { error: 'Unable to geocode' });
    const seen = await dev.requests({ path: '/nominatim/search' });
    assert.equal(seen[0].query.countrycodes, 'om');
  });

  test('padded PDFs have exactly the asked size', () => {
    for (const size of [2000, 1024 * 1024, 20 * 1024 * 1024]) {
      const pdf = buildPdf({ size });
      assert.equal(pdf.length, size);
      const start = Number(/startxref\n(\d+)/.exec(pdf.subarray(-40).toString())[1]);
      assert.equal(pdf.subarray(start, start + 4).toString(), 'xref');
    }
    assert.match(buildPdf({ pages: 3 }).toString('latin1'), /\/Count 3/);
  });
});

describe('control interface', { timeout: 240_000 }, () => {
  test('refuses bodies that are not JSON, so a web page cannot post to it', async () => {
    const dev = await startDevServer({ port: 0 });
    const form = await fetch(`${dev.url}/__control/reset`, { method: 'POST', body: 'x=1',
      headers: { 'Content-Type': 'application/x-www-form-urlencoded' } });
    assert.equal(form.status, 415);
    // A page on another name that resolves to loopback (DNS rebinding).
    const rebound = await new Promise((resolve, reject) => {
      http.get(`${dev.url}/__control/info`, { headers: { Host: 'evil.example' } }, (res) => { res.resume(); resolve(res.statusCode); })
        .on('error', reject);
    });
    assert.equal(rebound, 403);
    assert.equal((await dev.info()).store_slug, 'al-noor');
    await dev.close();
  });
});
