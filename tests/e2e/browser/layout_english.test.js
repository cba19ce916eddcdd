// The layout checks at the window's minimum size in English (layout_screens.js).
// e2e: takes long (started first by tests/e2e/run_files.mjs)
import { layoutTest } from './layout_screens.js';

layoutTest('en');
