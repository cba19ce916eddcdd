// Real, small documents: a valid PDF (optionally padded to an exact size)
// and solid-colour PNG images.
import { crc32, deflateSync } from 'node:zlib';

function pdfText(text) {
  // Latin-1 only; anything else becomes "?" so the text stream stays valid.
  return text.replace(/[^\x20-\x7e]/g, '?').replace(/([\\()])/g, '\\$1');
}

// A PDF with `pages` pages, each showing `title` and its page number. With
// `size`, an unreferenced stream object pads the file to exactly that many
// bytes (when `size` is larger than the bare document).
export function buildPdf({ title = 'Kalvo test document', pages = 1, size = null } = {}) {
  const count = Math.max(1, Math.min(pages, 500));
  const objects = [];
  const pageIds = [];
  objects[1] = '<< /Type /Catalog /Pages 2 0 R >>';
  objects[3] = '<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>';
  let next = 4;
  for (let p = 1; p <= count; p += 1) {
    const content = `BT /F1 24 Tf 72 720 Td (${pdfText(title)}) Tj 0 -40 Td /F1 14 Tf (Page ${p} of ${count}) Tj ET`;
    const contentId = next++;
    const pageId = next++;
    objects[contentId] = `<< /Length ${Buffer.byteLength(content)} >>\nstream\n${content}\nendstream`;
    objects[pageId] = `<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >> >> /Contents ${contentId} 0 R >>`;
    pageIds.push(pageId);
  }
  objects[2] = `<< /Type /Pages /Kids [${pageIds.map((id) => `${id} 0 R`).join(' ')}] /Count ${count} >>`;

  const assemble = (padding) => {
    const list = padding === null ? objects : [...objects, null];
    const padId = list.length - 1;
    const parts = [Buffer.from('%PDF-1.4\n%\xe2\xe3\xcf\xd3\n', 'latin1')];
    const offsets = [];
    let length = parts[0].length;
    for (let id = 1; id < list.length; id += 1) {
      offsets[id] = length;
      let chunk;
      if (padding !== null && id === padId) {
        chunk = Buffer.concat([Buffer.from(`${id} 0 obj\n<< /Length ${padding} >>\nstream\n`), Buffer.alloc(padding, 0x20),
          Buffer.from('\nendstream\nendobj\n')]);
      } else chunk = Buffer.from(`${id} 0 obj\n${list[id]}\nendobj\n`, 'latin1');
      parts.push(chunk);
      length += chunk.length;
    }
    const rows = offsets.slice(1).map((o) => `${String(o).padStart(10, '0')} 00000 n \n`).join('');
    parts.push(Buffer.from(`xref\n0 ${list.length}\n0000000000 65535 f \n${rows}trailer\n<< /Size ${list.length} /Root 1 0 R >>\nstartxref\n${length}\n%%EOF\n`));
    return Buffer.concat(parts);
  };

  const bare = assemble(null);
  if (!size || size <= bare.length + 200) return bare;
  // The padding changes the length of the numbers around it; settle it in two passes.
  let padding = size - bare.length - 100;
  for (let i = 0; i < 3; i += 1) {
    const out = assemble(padding);
    if (out.length === size) return out;
    padding += size - out.length;
  }
  return assemble(padding);
}

function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'latin1');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}

export function buildPng({ width = 64, height = 64, rgb = [59, 130, 246] } = {}) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8); // 8-bit RGB
  const row = Buffer.alloc(1 + width * 3);
  for (let x = 0; x < width; x += 1) row.set(rgb, 1 + x * 3);
  const raw = Buffer.concat(Array.from({ length: height }, () => row));
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', header),
    chunk('IDAT', deflateSync(raw)), chunk('IEND', Buffer.alloc(0))]);
}
