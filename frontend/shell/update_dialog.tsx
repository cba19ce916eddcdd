import { useState } from 'preact/hooks';
import { useLanguage } from '../i18n/language';
import { Button, Modal } from '../ui';
import { useLoader } from '../services/use_loader';
import { checkForUpdate, downloadProgressText, installUpdate, type DownloadProgress } from '../services/updater';
import './update_dialog.css';

/**
 * The update prompt of the shell: one silent check when the shell mounts,
 * and a modal question when a newer release is offered. Its state lives and
 * dies with the shell.
 */
export function UpdateDialog() {
  const { t } = useLanguage();
  const [pending, setPending] = useState<string | null>(null);
  const [installing, setInstalling] = useState(false);
  const [progress, setProgress] = useState<DownloadProgress | null>(null);

  useLoader({
    rule: 'latest-start',
    read: () => checkForUpdate(true),
    apply: (result) => {
      if (result.status === 'available') setPending(result.version);
    },
    restartOn: [],
  });

  if (pending === null) return null;

  const updateNow = () => {
    setInstalling(true);
    setProgress({ downloaded: 0, total: null });
    installUpdate((report) => setProgress(report)).catch(() => {
      setInstalling(false);
      setProgress(null);
      setPending(null);
    });
  };

  return (
    <Modal class="update-dialog">
      <div class="update-dialog__panel" role="dialog" aria-modal="true" aria-labelledby="update-dialog-title">
        <h2 id="update-dialog-title" class="update-dialog__title">
          {t('settings.update_available')}
        </h2>
        <p class="update-dialog__message">
          {t('settings.update_available_message')}{' '}
          <bdi class="update-dialog__version" dir="ltr">
            v{pending}
          </bdi>
          {t('settings.update_question')}
        </p>
        {installing && progress && <p class="update-dialog__progress">{downloadProgressText(progress)}</p>}
        <div class="update-dialog__actions">
          <Button variant="secondary" disabled={installing} onClick={() => setPending(null)}>
            {t('settings.later')}
          </Button>
          <Button variant="primary" disabled={installing} onClick={updateNow}>
            {installing ? t('settings.updating') : t('settings.update_now')}
          </Button>
        </div>
      </div>
    </Modal>
  );
}
