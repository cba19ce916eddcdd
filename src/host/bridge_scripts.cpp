/*
 * Builds, as text, the JavaScript that links the app's page to the host. A call starts in the page
 * half, travels as a window message to the relay half, is packed there and posted to the host; the
 * reply returns as another message and settles the promise kept under the call's id. The halves
 * share no variables, only the two message keys and the field names inside the messages, so a
 * field renamed in one must be renamed in the other. The smaller scripts set one flag or attribute
 * each, and the link script needs the page half to have run first.
 */
#include "host/bridge_scripts.hpp"

#include <nlohmann/json.hpp>

#include "host/page_uploads.hpp"
#include "host/request_origin.hpp"
#include "host/service.hpp"

namespace kalvo::host {

namespace {

// The keys of a call to the relay and of an answer or event for the page.
constexpr const char* kBridgeCallKey = "__kalvoCall";
// Both halves listen on the same window and so see each other's messages. Two distinct keys let
// the page half pass over calls and the relay pass over answers.
constexpr const char* kBridgeAnswerKey = "__kalvoAnswer";

// Both bridge halves run only in the top frame of the app's own origin.
std::string guard(const std::string& origin) {
    // The bare return is legal only inside a function, so each script that uses this text wraps it
    // in an arrow function. The origin is written through the JSON writer, which quotes and
    // escapes it as a JavaScript string; it must have the form scheme, two slashes, host and any
    // port, without a closing slash, or the comparison fails and the script does nothing.
    return "if (window.top !== window || location.protocol + '//' + location.host !== " +
           nlohmann::json(origin).dump() + ") return;\n";
}

}  // namespace

// Each invoke or upload takes a fresh id and stores its resolve and reject before posting, so the
// answer finds them however soon it comes. The entry is removed before it is settled, so a second
// answer with the same id is ignored. An upload piece is transferred only when its view spans the
// whole buffer: for bytes 0 to 99 of a 1000-byte buffer a transfer would detach the other 900 too,
// so that piece goes without one.
std::string bridge_page_script(const std::string& origin) {
    // The early return on an existing __KALVO__ keeps a second run from adding another listener
    // with its own empty tables. Events go to a copy of the listener set, so a callback may
    // unsubscribe while it runs, and an error it throws is raised again from a timer so that the
    // remaining callbacks still get the event.
    return "(() => {\n" + guard(origin) + R"JS(
if (Object.prototype.hasOwnProperty.call(window, '__KALVO__')) return;
// Calls and answers travel as messages this window posts to itself, which no
// other frame can post; in WebKit a MessagePort's message takes several
// milliseconds, a window's own message a fraction of one.
const toRelay = (call, transfer) => window.postMessage({ )JS" + nlohmann::json(kBridgeCallKey).dump() + R"JS(: call }, '*', transfer || []);
const pending = new Map();
const listeners = new Map();
let nextId = 1;
window.addEventListener('message', (event) => {
  if (event.source !== window || !event.data || typeof event.data !== 'object') return;
  const m = event.data[)JS" + nlohmann::json(kBridgeAnswerKey).dump() + R"JS(];
  if (!m || typeof m !== 'object') return;
  if (m.kind === 'event') {
    const set = listeners.get(m.channel);
    if (set) for (const cb of [...set]) {
      try { cb(m.payload); } catch (err) { setTimeout(() => { throw err; }); }
    }
    return;
  }
  const p = pending.get(m.id);
  if (!p) return;
  pending.delete(m.id);
  if (m.ok) p.resolve(m.value); else p.reject(m.error);
});
const api = {
  invoke(cmd, args, options) {
    return new Promise((resolve, reject) => {
      if (typeof cmd !== 'string') { reject('the command name must be a text'); return; }
      const id = nextId++;
      pending.set(id, { resolve, reject });
      try {
        toRelay({ id, cmd, args: args === undefined ? null : args,
                  options: options === undefined ? null : options });
      } catch (err) {
        pending.delete(id);
        reject('the arguments cannot be sent to the host: ' + String(err && err.message || err));
      }
    });
  },
  // One piece of a large byte argument, appended to the upload `into` (a new
  // upload without it); gives the upload's token, which a call then names as
  // { $kalvoUpload: token } in place of the bytes. The piece is handed over,
  // not copied: the page must not use it again.
  upload(bytes, into, total) {
    return new Promise((resolve, reject) => {
      if (!(bytes instanceof Uint8Array)) { reject('an upload piece is a Uint8Array'); return; }
      const id = nextId++;
      pending.set(id, { resolve, reject });
      const whole = bytes.byteOffset === 0 && bytes.byteLength === bytes.buffer.byteLength;
      try {
        toRelay({ id, upload: bytes, into: typeof into === 'string' ? into : null,
                  total: typeof total === 'number' ? total : null }, whole ? [bytes.buffer] : []);
      } catch (err) {
        pending.delete(id);
        reject('the bytes cannot be sent to the host: ' + String(err && err.message || err));
      }
    });
  },
  listen(name, cb) {
    if (!listeners.has(name)) listeners.set(name, new Set());
    listeners.get(name).add(cb);
    return () => { const set = listeners.get(name); if (set) set.delete(cb); };
  },
};
Object.defineProperty(window, '__KALVO__', { value: Object.freeze(api), writable: false,
                                             configurable: false, enumerable: false });
})();
)JS";
}

// Packing walks the arguments and swaps each byte array for its index in a separate list: { a: <3
// bytes> } becomes {"a":{"$kalvoBytes":0}} with the base64 text as part 0. An array of 65535 bytes
// still travels as base64, one of 65536 is uploaded first. Promise.all keeps the list's order, so
// the indexes stay right whichever upload finishes first, and the message is posted only once
// every part is there. A failed upload rejects the call as invalid arguments.
std::string bridge_relay_script(const std::string& origin, const std::string& post_expression) {
    // The post expression is pasted in as code, not quoted, and evaluated once; when it gives
    // null, neither the listener nor __kalvoEmit is installed. Base64 is built in slices of 32768
    // bytes because a function call takes a limited number of arguments. The upload key is written
    // into this script's text and not into the page half's.
    return "(() => {\n" + guard(origin) + "const post = " + post_expression + ";\n" + R"JS(
if (!post) return;
const toPage = (answer) => window.postMessage({ )JS" + nlohmann::json(kBridgeAnswerKey).dump() + R"JS(: answer }, '*');
// Typed arrays do not survive the trip to the host's message handler (they
// arrive as plain objects): a small one travels as one base64 text, a large
// one (a document to print) is posted to the app's scheme first and travels
// as the token the host answered.
const toBase64 = (bytes) => {
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  return btoa(text);
};
const UPLOAD_FROM = 64 * 1024;
const upload = async (bytes, into, total) => {
  const headers = { )JS" + nlohmann::json(kUploadLengthHeader).dump() + R"JS(: String(bytes.length) };
  if (into) headers[)JS" + nlohmann::json(kUploadIntoHeader).dump() + R"JS(] = into;
  if (total) headers[)JS" + nlohmann::json(kUploadTotalHeader).dump() + R"JS(] = String(total);
  const response = await fetch()JS" +
           nlohmann::json(app_url(kUploadPath) + "?" + kUploadKeyParameter + "=" + upload_key()).dump() +
           R"JS(, { method: 'POST', body: bytes, headers });
  if (!response.ok) throw new Error('the host refused the bytes');
  return await response.text();
};
const pack = (value, parts) => {
  if (value instanceof Uint8Array) {
    parts.push(value.length >= UPLOAD_FROM ? upload(value).then((token) => ({ upload: token })) : toBase64(value));
    return { '$kalvoBytes': parts.length - 1 };
  }
  // bytes posted beforehand, piece by piece
  if (value && typeof value === 'object' && typeof value.$kalvoUpload === 'string') {
    parts.push({ upload: value.$kalvoUpload });
    return { '$kalvoBytes': parts.length - 1 };
  }
  if (Array.isArray(value)) return value.map((v) => pack(v, parts));
  if (value && typeof value === 'object') {
    const out = {};
    for (const key of Object.keys(value)) out[key] = pack(value[key], parts);
    return out;
  }
  return value;
};
const answer = (id, reply) => {
  let r;
  try { r = JSON.parse(reply); } catch (e) { r = { ok: false, error: 'the host answered unreadably' }; }
  toPage({ id, ok: !!(r && r.ok), value: r && r.value, error: r && r.error });
};
const onCall = async (call) => {
  const id = call.id;
  if (call.upload instanceof Uint8Array) {
    upload(call.upload, call.into, call.total).then((token) => toPage({ id, ok: true, value: token }),
      (err) => toPage({ id, ok: false, error: String(err && err.message || err) }));
    return;
  }
  let message;
  try {
    const parts = [];
    const args = JSON.stringify(pack(call.args, parts));
    const options = JSON.stringify(call.options === undefined ? null : call.options);
    message = { cmd: String(call.cmd), args: args === undefined ? 'null' : args,
                options: options === undefined ? 'null' : options, parts: await Promise.all(parts) };
  } catch (err) {
    toPage({ id, ok: false, error: 'invalid arguments: ' + String(err && err.message || err) });
    return;
  }
  post(message).then((reply) => answer(id, reply),
    (err) => toPage({ id, ok: false, error: String(err && err.message || err) }));
};
// Only a call this window posted to itself: a frame inside the page, of
// whatever origin, is another source.
window.addEventListener('message', (event) => {
  if (event.source !== window || !event.data || typeof event.data !== 'object') return;
  const call = event.data[)JS" + nlohmann::json(kBridgeCallKey).dump() + R"JS(];
  if (call && typeof call === 'object') onCall(call);
});
window.__kalvoEmit = (channel, payload) => toPage({ kind: 'event', channel, payload });
})();
)JS";
}

std::string stand_in_script(const std::string& origin, const std::string& stand_in_origin) {
    // The property can be neither reassigned nor redefined by page code. Running the script again
    // with the same address is accepted, while a different address would throw.
    return "(() => {\n" + guard(origin) + "Object.defineProperty(window, '__KALVO_DEV_BACKEND__', { value: " +
           nlohmann::json(stand_in_origin).dump() +
           ", writable: false, configurable: false, enumerable: false });\n})();\n";
}

std::string mark_guard_script(const std::string& origin) {
    // The value is a plain true, so a page can test for the flag's presence alone.
    return "(() => {\n" + guard(origin) +
           "Object.defineProperty(window, '__KALVO_MARK_GUARD__', { value: true, writable: false, configurable: false, "
           "enumerable: false });\n})();\n";
}

// The mode is written as given, without a check against the known names. A later run with another
// mode replaces the attribute, unlike the fixed properties above.
std::string paint_mode_script(const std::string& origin, std::string_view mode) {
    // A script of the document's start runs once its root element is there.
    return "(() => {\n" + guard(origin) + "document.documentElement.setAttribute('data-paint', " +
           nlohmann::json(std::string(mode)).dump() + ");\n})();\n";
}

// Takes no origin: it relies on __KALVO__, which the page half defines only in the right frame,
// and without it installs nothing. The listener sits on the window in the bubbling phase, so the
// page's own handlers normally run first and a click they cancelled is left alone.
std::string link_click_script() {
    // A plain click on an https link without "_blank" passes the scheme test but is neither a new
    // window nor external, so it navigates as usual; with Ctrl held it goes to the opener. The
    // composed path finds the link even when the click landed on a child element or inside an open
    // shadow root. A refusal by the host is dropped silently.
    return R"JS((() => {
if (window.top !== window || !window.__KALVO__) return;
window.addEventListener('click', (event) => {
  if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
  const path = typeof event.composedPath === 'function' ? event.composedPath() : [event.target];
  const link = path.find((el) => el && el.tagName && el.tagName.toLowerCase() === 'a' && el.href);
  if (!link) return;
  const newWindow = link.target === '_blank' || event.ctrlKey || event.shiftKey;
  let url;
  try { url = new URL(link.href, document.baseURI); } catch (e) { return; }
  if (!['http:', 'https:', 'mailto:', 'tel:'].includes(url.protocol)) return;
  // The window never navigates to a mail or telephone address (no frame may
  // start those programs): the operator's own click on such a link of the
  // page opens it here.
  const external = (url.protocol === 'mailto:' || url.protocol === 'tel:') && event.isTrusted;
  if (!newWindow && !external) return;
  event.preventDefault();
  window.__KALVO__.invoke('plugin:opener|open_url', { url: url.href }).catch(() => {});
});
})();
)JS";
}

}  // namespace kalvo::host
