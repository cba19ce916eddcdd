// The layout checks at the window's minimum size in Arabic (layout_screens.js).
// e2e: takes long (started first by tests/e2e/run_files.mjs)
import { layoutTest } from './layout_screens.js';

layoutTest('ar');
