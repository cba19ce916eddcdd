import { useLanguage } from '../i18n/language';
import { Badge } from '../ui';
import type { FramedDocument } from '../services/framed_document';
import { colorModeLabel, finishingName, sidesLabel } from '../services/display_texts';
import { FramedPdf } from './framed_pdf';
import { finishingList, firstPageOfRange, frameAddress, orientationLabelKey, printResultLayout, type PrintOptions } from './preview_rules';

export interface PrintResultViewProps {
  title: string;
  /** The document's own address; the frame's first-page anchor is decided on it. */
  src: string;
  /** Show as a PDF, else as an image. */
  pdf: boolean;
  /** The document's bytes as the page shows them (fetched through the host inside it). */
  framed: FramedDocument;
  options: PrintOptions;
}

export function resultChips(options: PrintOptions, copies: number, t: (k: string) => string, language: 'ar' | 'en') {
  const range = (options.page_range ?? '').trim();
  const chips: { tone: 'info' | 'neutral' | 'success'; text: string }[] = [
    { tone: 'info', text: options.paper_size ? options.paper_size.toUpperCase() : 'A4' },
    { tone: 'neutral', text: t(orientationLabelKey(options.orientation)) },
    { tone: 'neutral', text: colorModeLabel(options.color_mode, language) },
    { tone: 'neutral', text: sidesLabel(options.sides, language) },
    { tone: 'neutral', text: `${t('order_detail.page_range')}: ${range === '' || range === 'all' ? t('common.all') : options.page_range}` },
    { tone: 'neutral', text: `${t('order_detail.copies')}: ${copies}` },
  ];
  if (options.page_count !== null && options.page_count !== undefined) {
    chips.push({ tone: 'neutral', text: `${t('order_detail.pages')}: ${options.page_count}` });
  }
  for (const f of finishingList(options.finishing)) chips.push({ tone: 'success', text: finishingName(f, language) });
  return chips;
}

// A simulation of the printed sheet: paper shape, grey for black and white,
// a stack for several copies or two sides.
export function PrintResultView({ title, src, pdf, framed, options }: PrintResultViewProps) {
  const { t, language } = useLanguage();
  const sheet = printResultLayout(options);
  const page = firstPageOfRange(options.page_range);
  const filter = sheet.grey ? 'grayscale(1)' : undefined;
  return (
    <div class="print-result">
      <div class="print-result__area scroll-y">
        <div
          class="print-result__sheet"
          style={{ '--sheet-ratio': `${sheet.width} / ${sheet.height}` }}
          data-testid="print-sheet"
          data-stacked={sheet.stacked ? 'true' : 'false'}
          data-grey={sheet.grey ? 'true' : 'false'}
        >
          {sheet.stacked && <div class="print-result__behind" aria-hidden="true" />}
          <div class="print-result__page" style={{ filter }}>
            {pdf ? (
              <FramedPdf framed={framed} frame={(doc) => <iframe class="print-result__frame" src={frameAddress(doc, src, page)} title={title} />} />
            ) : (
              <FramedPdf framed={framed} frame={(image) => <img class="print-result__image" src={image} alt={title} />} />
            )}
          </div>
          {sheet.copies > 1 && (
            <span class="print-result__badge">
              {/* the text alone runs left to right: the badge itself stays at the page's end side */}
              <bdi dir="ltr">×{sheet.copies}</bdi>
            </span>
          )}
        </div>
      </div>
      <div class="print-result__chips">
        {resultChips(options, sheet.copies, t, language).map((chip, i) => (
          <Badge key={i} tone={chip.tone}>
            {chip.text}
          </Badge>
        ))}
      </div>
    </div>
  );
}
