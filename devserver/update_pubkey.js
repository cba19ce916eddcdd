// Prints the update-signing public key (the updater's base64 form) that the
// stand-in signs with: the development key, or the one of
// DEVSERVER_UPDATE_KEY_SEED when set, so a build can carry the matching key:
//   node devserver/update_pubkey.js > devserver/outside/update_dev_pubkey.txt
import { updateInfo } from './outside/updates.js';

console.log(updateInfo({}, '').pubkey);
