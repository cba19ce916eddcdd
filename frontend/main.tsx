import { render } from 'preact';
import './ui/fonts.css';
import './ui/theme.css';
import './ui/kit.css';
import './main.css';
import { webViewNeedsMarkGuard } from './services/host';
import { Root } from './shell/app';
import { startMarkGuard } from './ui';

if (webViewNeedsMarkGuard()) startMarkGuard(document.body);
const mount = document.getElementById('root') ?? document.getElementById('app');
if (mount) render(<Root />, mount);
