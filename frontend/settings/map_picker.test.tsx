import { act, cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { LanguageProvider } from '../i18n/language';
import type { AddressParts } from './geocoding';
import type { MapPoint, ShopMapOptions } from './map_view';

interface Read { point: MapPoint; resolve: (parts: AddressParts) => void }
const fake = vi.hoisted(() => ({
  maps: [] as Array<{ options: ShopMapOptions; pins: MapPoint[]; removed: boolean }>,
  reads: [] as Read[],
  searches: [] as Array<{ q: string; signal?: AbortSignal; resolve: (places: unknown[]) => void }>,
  opened: [] as string[],
}));

vi.mock('./map_view', () => ({
  loadShopMap: async () => (options: ShopMapOptions) => {
    const map = { options, pins: [] as MapPoint[], removed: false };
    fake.maps.push(map);
    options.onReady();
    return { placePin: (p: MapPoint) => map.pins.push(p), flyTo: () => {}, remove: () => void (map.removed = true) };
  },
}));
vi.mock('./geocoding', async (real) => ({
  ...(await real<typeof import('./geocoding')>()),
  reverseGeocode: (latitude: number, longitude: number) =>
    new Promise<AddressParts>((resolve) => fake.reads.push({ point: { latitude, longitude }, resolve })),
  searchPlaces: (q: string, _language: string, signal?: AbortSignal) =>
    new Promise((resolve) => fake.searches.push({ q, signal, resolve })),
}));
vi.mock('../services/host', () => ({ openUrl: async (url: string) => void fake.opened.push(url) }));

import { MapLocationPicker } from './map_picker';

const onPick = vi.fn();
beforeEach(() => {
  vi.useFakeTimers();
  Object.assign(fake, { maps: [], reads: [], searches: [], opened: [] });
  onPick.mockReset();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const mount = (latitude: number | null, longitude: number | null) =>
  render(<LanguageProvider><MapLocationPicker latitude={latitude} longitude={longitude} onPick={onPick} /></LanguageProvider>);
const openDialog = async () => {
  fireEvent.click(screen.getAllByRole('button')[0]);
  await act(async () => void (await vi.advanceTimersByTimeAsync(120)));
};
const map = () => fake.maps.at(-1)!;
const click = (latitude: number, longitude: number) => act(() => map().options.onClick({ latitude, longitude }));
const drag = (latitude: number, longitude: number) => act(() => map().options.onPinDragEnd({ latitude, longitude }));
const answer = (i: number, parts: AddressParts) => act(async () => fake.reads[i].resolve(parts));
const status = () => document.querySelector('.shop-map-status__text')?.textContent;
const confirmButton = () => screen.getByRole('button', { name: 'تأكيد الموقع' }) as HTMLButtonElement;
const close = () => fireEvent.click(screen.getByRole('button', { name: 'إغلاق' }));

describe('MapLocationPicker', { timeout: 20_000 }, () => {
  it('opens on the default centre without a location: no pin, nothing to confirm', async () => {
    mount(null, null);
    expect(screen.getByText('تحديد الموقع على الخريطة')).toBeTruthy();
    await openDialog();
    expect(map().options).toMatchObject({ center: { latitude: 23.588, longitude: 58.3829 }, zoom: 12 });
    expect(map().pins).toEqual([]);
    expect(status()).toBe('لم يُحدد موقع بعد');
    expect(confirmButton().disabled).toBe(true);
  });

  it('confirming a stored location hands it over rounded to 6 decimals, without address parts', async () => {
    mount(23.58812345, 58.38291111);
    expect(screen.getByText('23.58812, 58.38291')).toBeTruthy();
    await openDialog();
    expect(map().options.zoom).toBe(16);
    expect(status()).toBe('23.588123, 58.382911');
    fireEvent.click(confirmButton());
    expect(onPick).toHaveBeenCalledWith({ latitude: 23.588123, longitude: 58.382911 });
    expect(document.querySelector('.shop-map-dialog')).toBeNull();
    expect(map().removed).toBe(true);
  });

  it('applies only the latest address read started, whatever order the answers come in', async () => {
    mount(null, null);
    await openDialog();
    await click(23.1, 58.1);
    await drag(23.2, 58.2);
    expect(status()).toBe('جاري قراءة العنوان…');
    await answer(1, { area: 'second' });
    await answer(0, { area: 'first' });
    expect(status()).toBe('23.2, 58.2');
    fireEvent.click(confirmButton());
    expect(onPick).toHaveBeenCalledWith({ latitude: 23.2, longitude: 58.2, area: 'second' });
  });

  it('keeps reading, with confirm disabled, until the latest read returns', async () => {
    mount(null, null);
    await openDialog();
    await click(23.1, 58.1);
    await answer(0, { area: 'first' });
    expect(confirmButton().disabled).toBe(false);
    await drag(23.3, 58.3);
    await click(23.4, 58.4);
    await answer(1, { area: 'older' });
    expect(status()).toBe('جاري قراءة العنوان…');
    expect(confirmButton().disabled).toBe(true);
    await answer(2, { area: 'newest' });
    fireEvent.click(confirmButton());
    expect(onPick).toHaveBeenCalledWith({ latitude: 23.4, longitude: 58.4, area: 'newest' });
  });

  it('a search pick overrides a read still running, and reads that return after closing are dropped', async () => {
    mount(23.5957, 58.5449);
    await openDialog();
    await click(23.1, 58.1);
    fireEvent.input(screen.getByRole('searchbox'), { target: { value: 'ر' } });
    await act(async () => void (await vi.advanceTimersByTimeAsync(1000)));
    expect(fake.searches).toHaveLength(0);
    fireEvent.input(screen.getByRole('searchbox'), { target: { value: 'رو' } });
    await act(async () => void (await vi.advanceTimersByTimeAsync(449)));
    expect(fake.searches).toHaveLength(0);
    await act(async () => void (await vi.advanceTimersByTimeAsync(1)));
    expect(fake.searches.map((s) => s.q)).toEqual(['رو']);
    await act(async () => fake.searches[0].resolve([{ latitude: 23.6, longitude: 58.6, label: 'روي، مسقط', area: 'روي' }]));
    fireEvent.click(screen.getByRole('button', { name: 'روي، مسقط' }));
    await answer(0, { area: 'stale' });
    expect(status()).toBe('23.6, 58.6');
    expect((screen.getByRole('searchbox') as HTMLInputElement).value).toBe('');

    await click(23.7, 58.7);
    close();
    await answer(1, { area: 'late' });
    await openDialog();
    expect(status()).toBe('23.5957, 58.5449');
    expect(confirmButton().disabled).toBe(false);
    fireEvent.click(confirmButton());
    expect(onPick).toHaveBeenCalledTimes(1);
    expect(onPick).toHaveBeenCalledWith({ latitude: 23.5957, longitude: 58.5449 });
  });

  it('a newer query aborts the search before it; the open-in-maps button opens the selection', async () => {
    mount(23.5957, 58.5449);
    await openDialog();
    fireEvent.input(screen.getByRole('searchbox'), { target: { value: 'روي' } });
    await act(async () => void (await vi.advanceTimersByTimeAsync(450)));
    fireEvent.input(screen.getByRole('searchbox'), { target: { value: 'روي م' } });
    expect(fake.searches[0].signal?.aborted).toBe(true);
    fireEvent.click(screen.getByRole('button', { name: 'افتح في الخرائط' }));
    expect(fake.opened).toEqual(['https://www.google.com/maps/search/?api=1&query=23.5957,58.5449']);
  });

  it('Escape in the search box keeps the query, the results and the dialog', async () => {
    mount(null, null);
    await openDialog();
    const box = screen.getByRole('searchbox') as HTMLInputElement;
    fireEvent.input(box, { target: { value: 'روي' } });
    await act(async () => void (await vi.advanceTimersByTimeAsync(450)));
    await act(async () => fake.searches[0].resolve([{ latitude: 23.6, longitude: 58.6, label: 'روي، مسقط' }]));
    // A prevented keydown is what keeps the web view from emptying a search field.
    expect(fireEvent.keyDown(box, { key: 'Escape' })).toBe(false);
    expect(fireEvent.keyDown(box, { key: 'a' })).toBe(true);
    expect(box.value).toBe('روي');
    expect(screen.getByRole('button', { name: 'روي، مسقط' })).toBeTruthy();
    expect(document.querySelector('.shop-map-dialog')).not.toBeNull();
  });

  it('my location without geolocation, and a refused one, leave a message that a click empties', async () => {
    const geolocation = Object.getOwnPropertyDescriptor(navigator, 'geolocation');
    mount(null, null);
    await openDialog();
    fireEvent.click(screen.getByRole('button', { name: 'موقعي الحالي' }));
    expect(status()).toBe('تعذر تحديد الموقع على هذا الجهاز');
    Object.defineProperty(navigator, 'geolocation', {
      configurable: true,
      value: { getCurrentPosition: (_ok: unknown, refuse: (e: unknown) => void) => refuse({ code: 1 }) },
    });
    fireEvent.click(screen.getByRole('button', { name: 'موقعي الحالي' }));
    expect(status()).toBe('اسمح بالصلاحية أو اختر على الخريطة');
    await click(23.1, 58.1);
    expect(status()).toBe('جاري قراءة العنوان…');
    if (geolocation) Object.defineProperty(navigator, 'geolocation', geolocation);
    else delete (navigator as { geolocation?: unknown }).geolocation;
  });
});
