// What is wrong with a message a device sent (empty lists when it is well
// formed), so that tests can assert the device's side of the protocol.
const ENVELOPE_KEYS = ['type', 'payload', 'timestamp', 'message_id'];
const TIMESTAMP = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z$/;
const UUID_V4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

export function envelopeProblems(message) {
  if (!message || typeof message !== 'object' || Array.isArray(message)) return ['not an object'];
  const problems = [];
  const keys = Object.keys(message);
  if (keys.join() !== ENVELOPE_KEYS.join()) problems.push(`keys are ${keys.join(',')}, expected ${ENVELOPE_KEYS.join(',')}`);
  if (typeof message.type !== 'string' || !/^[a-z]+(\.[a-z_]+)+$/.test(message.type)) problems.push('type is not dotted lower case');
  if (!message.payload || typeof message.payload !== 'object' || Array.isArray(message.payload)) problems.push('payload is not an object');
  if (typeof message.timestamp !== 'string' || !TIMESTAMP.test(message.timestamp)) problems.push('timestamp is not ISO 8601 UTC with milliseconds');
  if (typeof message.message_id !== 'string' || !UUID_V4.test(message.message_id)) problems.push('message_id is not a lower-case v4 UUID');
  return problems;
}

const isText = (v) => typeof v === 'string';
const isId = (v) => typeof v === 'string' || typeof v === 'number';
const textOrNull = (v) => v === null || typeof v === 'string';

// Payload keys, in order, with a check for each value.
const PAYLOADS = {
  'device.hello': [['app_version', isText], ['os_version', isText]],
  'printer.sync': [['printers', Array.isArray]],
  'device.heartbeat': [['at', Number.isInteger]],
  'print.completed': [['print_job_id', isId], ['order_id', isId], ['pages_printed', (v) => v === null], ['printer_os_name', textOrNull]],
  'print.failed': [['print_job_id', isId], ['order_id', isId], ['reason_code', (v) => v === 'print_error'], ['reason_message', isText]],
};

const PRINTER_KEYS = ['os_name', 'display_name', 'status', 'capabilities'];

export function payloadProblems(type, payload) {
  const spec = PAYLOADS[type];
  if (!spec) return [`unknown message type ${type}`];
  if (!payload || typeof payload !== 'object') return [];
  const problems = [];
  const keys = Object.keys(payload);
  const wanted = spec.map(([key]) => key);
  if (keys.join() !== wanted.join()) problems.push(`payload keys are ${keys.join(',')}, expected ${wanted.join(',')}`);
  for (const [key, check] of spec) if (!check(payload[key])) problems.push(`payload ${key} is ${JSON.stringify(payload[key])}`);
  if (type === 'printer.sync' && Array.isArray(payload.printers)) {
    payload.printers.forEach((p, i) => {
      if (Object.keys(p ?? {}).join() !== PRINTER_KEYS.join()) problems.push(`printer ${i} keys are ${Object.keys(p ?? {}).join(',')}`);
      if (!['online', 'offline'].includes(p?.status)) problems.push(`printer ${i} status is ${p?.status}`);
    });
  }
  return problems;
}
