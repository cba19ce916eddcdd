// Prints the update-signing public key (the updater's base64 form) that the
// stand-in uses for DEVSERVER_UPDATE_KEY_SEED, so a development build can
// carry the matching key:  DEVSERVER_UPDATE_KEY_SEED=<64 hex> node devserver/update_pubkey.js
import { updateInfo } from './outside/updates.js';

if (!process.env.DEVSERVER_UPDATE_KEY_SEED) {
  console.error('update_pubkey: set DEVSERVER_UPDATE_KEY_SEED (64 hex digits); without it every start makes a fresh key');
  process.exit(2);
}
console.log(updateInfo({}, '').pubkey);
