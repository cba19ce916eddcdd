// The printers page's data: the printers this computer has (read at once and
// on refresh; only the latest read started applies) and the test print of
// one, one at a time.
import { useRef, useState } from 'preact/hooks';
import { useLanguage } from '../i18n/language';
import { listPrinters, testPrint } from '../print_agent/agent';
import type { PrinterInfo } from '../print_agent/agent';
import { errorText } from '../services/error_texts';
import { useLoader } from '../services/use_loader';
import { useMounted } from '../services/use_mounted';
import { useToast } from '../ui';
import { isPrinterReady, printerList } from './printers_rules';

export function usePrinters() {
  const { t, language } = useLanguage();
  const { push } = useToast();
  const [printers, setPrinters] = useState<PrinterInfo[]>([]);
  const [error, setError] = useState<string | null>(null);
  const [loading, setLoading] = useState(true);
  const [testingId, setTestingId] = useState<string | null>(null);
  const testing = useRef(false);
  const shown = useMounted();

  const { reload } = useLoader({
    rule: 'latest-start',
    read: () => listPrinters(),
    start: () => {
      setLoading(true);
      setError(null);
    },
    apply: (answer) => {
      setPrinters(printerList(answer));
      setLoading(false);
    },
    fail: (err) => {
      setError(errorText(err, t('printers.read_failed'), language));
      setPrinters([]);
      setLoading(false);
    },
    restartOn: [],
  });

  const runTest = async (printer: PrinterInfo) => {
    if (testing.current) return;
    if (!isPrinterReady(printer)) {
      push({ title: t('printers.test_offline'), tone: 'danger', osNotify: false });
      return;
    }
    testing.current = true;
    setTestingId(printer.id);
    try {
      await testPrint(printer.id);
      push({ title: t('printers.test_ok', { name: printer.name }), tone: 'success', osNotify: false });
    } catch (err) {
      push({ title: errorText(err, t('printers.test_failed'), language), tone: 'danger', osNotify: false });
    } finally {
      testing.current = false;
      if (shown()) setTestingId(null);
    }
  };

  return { printers, error, loading, reload, testingId, runTest };
}
