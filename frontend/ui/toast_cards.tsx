import { useEffect, useRef, useState } from 'preact/hooks';
import { useLanguage } from '../i18n/language';
import { Icons } from './icons';
import { visibleToasts, type ToastItem, type ToastTone } from './toast_state';

export function ToneIcon({ tone, size }: { tone: ToastTone; size: number }) {
  if (tone === 'warning' || tone === 'danger') return <Icons.alert size={size} />;
  if (tone === 'info') return <Icons.info size={size} />;
  return <Icons.check size={size} />;
}

function ToastCard({ toast, onDismiss }: { toast: ToastItem; onDismiss: (id: string) => void }) {
  const { t } = useLanguage();
  const [hovered, setHovered] = useState(false);
  const dismissRef = useRef(onDismiss);
  dismissRef.current = onDismiss;

  // A replacement with another duration starts the count (and the life bar) over.
  const count = useRef({ duration: toast.durationMs, remaining: toast.durationMs, generation: 0 });
  if (count.current.duration !== toast.durationMs) {
    count.current = { duration: toast.durationMs, remaining: toast.durationMs, generation: count.current.generation + 1 };
  }
  const { generation } = count.current;

  useEffect(() => {
    if (toast.durationMs <= 0 || hovered) return;
    const c = count.current;
    const startedAt = Date.now();
    const timer = setTimeout(() => dismissRef.current(toast.id), Math.max(0, c.remaining));
    return () => {
      clearTimeout(timer);
      c.remaining -= Date.now() - startedAt;
    };
  }, [hovered, generation, toast.durationMs, toast.id]);

  const closeLabel = t('component.close');
  return (
    <div
      role="status"
      class={`toast-card toast-card--${toast.tone} animate-toast-in`}
      data-toast-id={toast.id}
      onMouseEnter={() => setHovered(true)}
      onMouseLeave={() => setHovered(false)}
    >
      <span class="toast-card__edge" aria-hidden="true" />
      <span class="toast-card__icon" aria-hidden="true">
        <ToneIcon tone={toast.tone} size={18} />
      </span>
      <div class="toast-card__text">
        {/* a text of the other language keeps its own order */}
        <div class="toast-card__title"><bdi>{toast.title}</bdi></div>
        {toast.detail && <div class="toast-card__detail"><bdi>{toast.detail}</bdi></div>}
      </div>
      <button type="button" class="toast-card__close" aria-label={closeLabel} title={closeLabel} onClick={() => onDismiss(toast.id)}>
        <Icons.x size={14} />
      </button>
      {toast.durationMs > 0 && (
        <span
          key={generation}
          class="toast-card__life animate-toast-life"
          data-testid="toast-life"
          style={{ animationDuration: `${toast.durationMs}ms`, animationPlayState: hovered ? 'paused' : 'running' }}
        />
      )}
    </div>
  );
}

export function ToastStack({ toasts, onDismiss }: { toasts: ToastItem[]; onDismiss: (id: string) => void }) {
  const { shown, hidden } = visibleToasts(toasts);
  if (shown.length === 0) return null;
  return (
    <div class="toast-stack">
      {hidden > 0 && <span class="toast-stack__more">+{hidden}</span>}
      {shown.map((toast) => (
        <ToastCard key={toast.id} toast={toast} onDismiss={onDismiss} />
      ))}
    </div>
  );
}
