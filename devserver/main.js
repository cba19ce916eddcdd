// The local stand-in for the platform's back end, for the run command and
// every end-to-end test. Listens on 127.0.0.1 only (port 4000, or $PORT).
//
// Served, all on the one port:
//   /api/v1/...                 the REST API (health, pairing, /shop/...)
//   /socket.io/ (namespace /ws/shop)  the realtime side, websocket only,
//                               query `device_token`; events named "message"
//   /files/orders/<order>/<n>/<name>  order documents (PDF or PNG)
//   /files/jobs/<print_job_id>.pdf    print-job documents (`document_url`)
//   /files/receipts/<payment>/<n>/<name>  transfer receipts
//   /files/logo.png             the demo shop's logo
//   /tiles/<z>/<x>/<y>.png      map tiles
//   /nominatim/search, /nominatim/reverse   the geocoder (jsonv2 answers)
//   /downloads/latest.json      the update manifest; /downloads/<installer>
//   /__control/...              test control (see controls/control.js)
//
// Environment: PORT; DEVSERVER_LOG=1 prints one line per request;
// DEVSERVER_DEVICE_PASSWORD sets the demo shop's device password
// (default "demo1234"); DEVSERVER_UPDATE_KEY_SEED (64 hex digits) replaces the
// development update-signing key. Demo shop: slug "al-noor".
import { createDevServer } from './server.js';

const port = process.env.PORT === undefined ? 4000 : Number(process.env.PORT);
if (!Number.isInteger(port) || port < 0 || port > 65535) {
  console.error(`devserver: bad PORT ${process.env.PORT}`);
  process.exit(2);
}

try {
  const dev = await createDevServer({ port, log: process.env.DEVSERVER_LOG === '1' });
  console.log(`devserver: listening on ${dev.url}`);
  const stop = async () => {
    await dev.close();
    process.exit(0);
  };
  process.on('SIGINT', stop);
  process.on('SIGTERM', stop);
} catch (error) {
  console.error(`devserver: ${error.message}`);
  process.exit(1);
}
