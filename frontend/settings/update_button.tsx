// The settings screen's update button: a check that always answers, then the
// operator's confirmation and the install with its progress on the button.
import { useRef, useState } from 'preact/hooks';
import { useLanguage } from '../i18n/language';
import { failureText } from '../services/failure_text';
import { isInHost } from '../services/host';
import { checkForUpdate, downloadProgressText, installUpdate, type DownloadProgress } from '../services/updater';
import { useMounted } from '../services/use_mounted';
import { Button, Icons } from '../ui';

import type { Toast } from './use_settings';

export function UpdateButton({ toast }: { toast: Toast }) {
  const { t } = useLanguage();
  const [updating, setUpdating] = useState(false);
  const [progress, setProgress] = useState<DownloadProgress | null>(null);
  const running = useRef(false);
  const mounted = useMounted();

  const runUpdate = async () => {
    if (!isInHost()) {
      toast(t('settings.update_desktop_only'), 'danger');
      return;
    }
    if (running.current) return;
    running.current = true;
    setUpdating(true);
    setProgress(null);
    try {
      const result = await checkForUpdate(false);
      if (result.status === 'up-to-date') toast(t('settings.update_latest'), 'success');
      else if (result.status === 'error') toast(result.message, 'danger');
      else if (result.status === 'unavailable') toast(t('settings.update_desktop_only'), 'danger');
      else if (!window.confirm(t('settings.update_confirm', { version: result.version }))) toast(t('settings.update_postponed'), 'danger');
      else {
        setProgress({ downloaded: 0, total: null });
        await installUpdate((p) => mounted() && setProgress(p));
        toast(t('settings.update_installed'), 'success');
      }
    } catch (failure) {
      toast(failureText(failure, t('settings.update_failed')), 'danger');
    } finally {
      running.current = false;
      if (mounted()) {
        setUpdating(false);
        setProgress(null);
      }
    }
  };

  return (
    <Button variant="secondary" disabled={updating} onClick={() => void runUpdate()}>
      <Icons.refresh size={14} />
      {updating ? (progress ? downloadProgressText(progress) : t('settings.checking')) : t('settings.update')}
    </Button>
  );
}
