// The store settings screen: the cards of use_settings.ts's state, the
// version and the update button.
import { useLanguage } from '../i18n/language';
import { APP_VERSION } from '../services/config';
import { Badge, Icons, PageHeader } from '../ui';
import { HoursCard, LanguageCard, PrintingCard, SecurityCard, StoreInfoCard, UnsavedBar } from './settings_parts';
import { UpdateButton } from './update_button';
import { useSettings } from './use_settings';
import './settings.css';

export const SETTINGS_PATH = '/settings';

export function SettingsPage() {
  const { t } = useLanguage();
  const settings = useSettings();
  const { count } = settings;
  return (
    <div class="page-fit settings-page">
      <PageHeader
        icon={<Icons.settings size={22} />}
        title={t('settings.title')}
        actions={
          <>
            {count > 0 && <Badge tone="warning">{count}</Badge>}
            <span class="settings-version" dir="ltr">v{APP_VERSION}</span>
            <UpdateButton toast={settings.toast} />
          </>
        }
      />
      <div class="settings-grid">
        <div class="settings-column settings-column--first">
          <StoreInfoCard settings={settings} />
          <PrintingCard settings={settings} />
        </div>
        <div class="settings-column settings-column--second">
          <LanguageCard onChoose={settings.chooseLanguage} />
          <SecurityCard settings={settings} />
          <HoursCard settings={settings} />
        </div>
      </div>
      {count > 0 && <UnsavedBar settings={settings} />}
    </div>
  );
}
