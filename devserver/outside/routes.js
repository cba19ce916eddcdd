// Stand-ins for the outside services that tests must not reach.
import { geocoderRoutes } from './geocoder.js';
import { siteRoutes } from './site.js';
import { tileRoutes } from './tiles.js';
import { updateRoutes } from './updates.js';

export const outsideRoutes = [...tileRoutes, ...geocoderRoutes, ...updateRoutes, ...siteRoutes];
