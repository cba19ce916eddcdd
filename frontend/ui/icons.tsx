import type { ComponentChildren, JSX } from 'preact';

export type IconProps = Omit<JSX.SVGAttributes<SVGSVGElement>, 'size'> & { size?: number };

/** The shared 24-unit line-drawing frame; everything the caller passes lands on the svg. */
export function Icon({ size = 18, children, class: cls, ...rest }: IconProps & { children?: ComponentChildren }) {
  return (
    <svg
      width={size}
      height={size}
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      stroke-width={1.75}
      stroke-linecap="round"
      stroke-linejoin="round"
      aria-hidden="true"
      focusable="false"
      class={cls ? `ui-icon ${cls}` : 'ui-icon'}
      {...rest}
    >
      {children}
    </svg>
  );
}

type Drawing = () => JSX.Element;

function icon(draw: Drawing) {
  return (props: IconProps = {}) => <Icon {...props}>{draw()}</Icon>;
}

// Rays of the settings gear: eight short strokes around a small circle.
const RAYS = Array.from({ length: 8 }, (_, i) => {
  const a = (i * Math.PI) / 4;
  const p = (r: number) => [12 + r * Math.cos(a), 12 + r * Math.sin(a)].map((v) => v.toFixed(2));
  const [x1, y1] = p(6.5);
  const [x2, y2] = p(9.5);
  return `M${x1} ${y1}L${x2} ${y2}`;
}).join('');

export const Icons = {
  home: icon(() => (
    <>
      <path d="M3.5 10.5 12 3.5l8.5 7" />
      <path d="M5.5 9v10.5a1 1 0 0 0 1 1H10v-6h4v6h3.5a1 1 0 0 0 1-1V9" />
    </>
  )),
  orders: icon(() => (
    <>
      <path d="M9 6h11M9 12h11M9 18h11" />
      <circle cx="4.5" cy="6" r="1" />
      <circle cx="4.5" cy="12" r="1" />
      <circle cx="4.5" cy="18" r="1" />
    </>
  )),
  queue: icon(() => (
    <>
      <rect x="3.5" y="3.5" width="17" height="17" rx="3" />
      <path d="M7.5 8.5h9M7.5 12h9M7.5 15.5h5.5" />
    </>
  )),
  printer: icon(() => (
    <>
      <path d="M7 8.5V3.5h10v5" />
      <path d="M7 17H5a2 2 0 0 1-2-2v-4.5a2 2 0 0 1 2-2h14a2 2 0 0 1 2 2V15a2 2 0 0 1-2 2h-2" />
      <path d="M7 13.5h10v7H7z" />
      <path d="M17.5 11.5h.01" />
    </>
  )),
  payments: icon(() => (
    <>
      <rect x="2.5" y="5" width="19" height="14" rx="2" />
      <path d="M2.5 9.5h19M6 15h4" />
    </>
  )),
  customers: icon(() => (
    <>
      <circle cx="9" cy="8" r="3.5" />
      <path d="M2.5 20a6.5 6.5 0 0 1 13 0" />
      <path d="M15.5 4.7a3.5 3.5 0 0 1 0 6.6M18 14.3a6.5 6.5 0 0 1 3.5 5.7" />
    </>
  )),
  pricing: icon(() => (
    <>
      <path d="M12 2.5v19" />
      <path d="M16.5 7c-.7-1.5-2.3-2.5-4.5-2.5-2.6 0-4.5 1.4-4.5 3.4 0 2.2 2 3 4.5 3.6s4.5 1.4 4.5 3.7c0 2-1.9 3.3-4.5 3.3-2.4 0-4.1-1-4.8-2.6" />
    </>
  )),
  reports: icon(() => <path d="M5 20.5v-6M10 20.5V9M15 20.5v-9M20 20.5V4" />),
  settings: icon(() => (
    <>
      <circle cx="12" cy="12" r="3.5" />
      <path d={RAYS} />
    </>
  )),
  pickup: icon(() => (
    <>
      <path d="M12 21s-6.5-5.8-6.5-11.2a6.5 6.5 0 0 1 13 0C18.5 15.2 12 21 12 21z" />
      <circle cx="12" cy="9.8" r="2.4" />
    </>
  )),
  bell: icon(() => (
    <>
      <path d="M18 16.5V11a6 6 0 1 0-12 0v5.5L4.5 18.5h15z" />
      <path d="M10 21a2 2 0 0 0 4 0" />
    </>
  )),
  search: icon(() => (
    <>
      <circle cx="10.5" cy="10.5" r="6.5" />
      <path d="m20 20-4.7-4.7" />
    </>
  )),
  chevron: icon(() => <path d="m14.5 6-6 6 6 6" />),
  logout: icon(() => (
    <>
      <path d="M10 4H5.5a1 1 0 0 0-1 1v14a1 1 0 0 0 1 1H10" />
      <path d="M15 8l4 4-4 4M19 12H9.5" />
    </>
  )),
  user: icon(() => (
    <>
      <circle cx="12" cy="8" r="4" />
      <path d="M4.5 20.5a7.5 7.5 0 0 1 15 0" />
    </>
  )),
  phone: icon(() => (
    <path d="M5.5 3.5h3l1.5 4-2 1.5a11 11 0 0 0 7 7l1.5-2 4 1.5v3a2 2 0 0 1-2 2A16.5 16.5 0 0 1 3.5 5.5a2 2 0 0 1 2-2z" />
  )),
  file: icon(() => (
    <>
      <path d="M14 3H7a2 2 0 0 0-2 2v14a2 2 0 0 0 2 2h10a2 2 0 0 0 2-2V8z" />
      <path d="M14 3v5h5M9 13h6M9 17h6" />
    </>
  )),
  pages: icon(() => (
    <>
      <path d="M14 3H7a2 2 0 0 0-2 2v14a2 2 0 0 0 2 2h10a2 2 0 0 0 2-2V8z" />
      <path d="M14 3v5h5" />
    </>
  )),
  copies: icon(() => (
    <>
      <rect x="8.5" y="8.5" width="12" height="12.5" rx="2" />
      <path d="M15.5 8.5V5a2 2 0 0 0-2-2h-8a2 2 0 0 0-2 2v10.5a2 2 0 0 0 2 2h3" />
    </>
  )),
  color: icon(() => (
    <>
      <circle cx="12" cy="12" r="9" />
      <path d="M12 3v18M3 12h18" />
    </>
  )),
  duplex: icon(() => (
    <>
      <path d="M7 4H4v16h3M17 4h3v16h-3" />
      <path d="M10 17V7M8 9l2-2 2 2M14 7v10M12 15l2 2 2-2" />
    </>
  )),
  staple: icon(() => (
    <>
      <path d="M5 16.5V9.5A2.5 2.5 0 0 1 7.5 7h9A2.5 2.5 0 0 1 19 9.5v7" />
      <path d="M2.5 16.5h5M16.5 16.5h5" />
    </>
  )),
  refresh: icon(() => (
    <>
      <path d="M20 12a8 8 0 1 1-2.34-5.66" />
      <path d="M20 4v5h-5" />
    </>
  )),
  checkCircle: icon(() => (
    <>
      <circle cx="12" cy="12" r="9" />
      <path d="m8 12.5 2.7 2.7L16 9.8" />
    </>
  )),
  package: icon(() => (
    <>
      <path d="M12 3 20 7.5v9L12 21l-8-4.5v-9z" />
      <path d="M4 7.5 12 12l8-4.5M12 12v9M8 5.3l8 4.5" />
    </>
  )),
  bag: icon(() => (
    <>
      <path d="M5 8h14l-1 12a1 1 0 0 1-1 1H7a1 1 0 0 1-1-1z" />
      <path d="M9 10.5V6.5a3 3 0 0 1 6 0v4" />
    </>
  )),
  wallet: icon(() => (
    <>
      <path d="M17 7V4.5H6A2 2 0 0 0 4 6.5V18a1.5 1.5 0 0 0 1.5 1.5H19a1 1 0 0 0 1-1V8a1 1 0 0 0-1-1H6a2 2 0 0 1-2-2" />
      <path d="M20 11.5h-3.5a1.5 1.5 0 0 0 0 3H20" />
    </>
  )),
  tag: icon(() => (
    <>
      <path d="M3.5 4.5v7l9 9 8-8-9-9h-7a1 1 0 0 0-1 1z" />
      <circle cx="8" cy="8" r="1.5" />
    </>
  )),
  clock: icon(() => (
    <>
      <circle cx="12" cy="12" r="9" />
      <path d="M12 7v5l3.2 2" />
    </>
  )),
  check: icon(() => <path d="m5 12.5 4.5 4.5L19 7.5" />),
  info: icon(() => (
    <>
      <circle cx="12" cy="12" r="9" />
      <path d="M12 11v5.5M12 7.8v.01" />
    </>
  )),
  alert: icon(() => (
    <>
      <path d="M10.3 4.2 2.7 17.5a2 2 0 0 0 1.7 3h15.2a2 2 0 0 0 1.7-3L13.7 4.2a2 2 0 0 0-3.4 0z" />
      <path d="M12 9.5v4M12 17v.01" />
    </>
  )),
  x: icon(() => <path d="M6 6l12 12M18 6 6 18" />),
  eye: icon(() => (
    <>
      <path d="M2.5 12S6 5.5 12 5.5 21.5 12 21.5 12 18 18.5 12 18.5 2.5 12 2.5 12z" />
      <circle cx="12" cy="12" r="3" />
    </>
  )),
};

export type IconName = keyof typeof Icons;
