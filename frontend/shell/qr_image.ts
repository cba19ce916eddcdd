// The shop link's QR code as a PNG data address. The generator is loaded the
// first time a code is drawn, so the main script does not carry it.
export async function qrPngDataUrl(text: string): Promise<string> {
  const { toDataURL } = await import('qrcode');
  return toDataURL(text, { width: 240, margin: 2, color: { dark: '#0b0f19', light: '#ffffff' }, type: 'image/png' });
}
