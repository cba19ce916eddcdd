import { cleanup, fireEvent, render } from '@testing-library/preact';
import { useState } from 'preact/hooks';
import { afterEach, describe, expect, it } from 'vitest';
import { Modal, MODAL_OPEN_CLASS, UNDER_MODAL } from './modal';

function Dialog({ name, onClose, children }: { name: string; onClose: () => void; children?: preact.ComponentChildren }) {
  return (
    <Modal class="test-layer">
      <div role="dialog" aria-label={name}>
        <button type="button">{`${name} first`}</button>
        {children}
        <button type="button" onClick={onClose}>{`${name} close`}</button>
      </div>
    </Modal>
  );
}

function Screen() {
  const [outer, setOuter] = useState(false);
  const [inner, setInner] = useState(false);
  return (
    <div>
      <button type="button" onClick={() => setOuter(true)}>open</button>
      <button type="button">behind</button>
      {outer && (
        <Dialog name="outer" onClose={() => setOuter(false)}>
          <button type="button" onClick={() => setInner(true)}>open inner</button>
        </Dialog>
      )}
      {inner && <Dialog name="inner" onClose={() => setInner(false)} />}
    </div>
  );
}

const button = (name: string) => Array.from(document.querySelectorAll('button')).find((b) => b.textContent === name)!;
const tab = (shiftKey = false) => fireEvent.keyDown(document.activeElement ?? document.body, { key: 'Tab', shiftKey });

afterEach(() => {
  cleanup();
});

describe('Modal', () => {
  it('draws at the top of the document, takes the focus, keeps Tab inside and gives the focus back', () => {
    const { container } = render(<Screen />);
    const opener = button('open');
    opener.focus();
    fireEvent.click(opener);

    const panel = document.querySelector('[role="dialog"]') as HTMLElement;
    expect(panel.closest('.ui-modal')?.parentElement).toBe(document.body);
    expect(container.contains(panel)).toBe(false);
    expect(document.documentElement.classList.contains(MODAL_OPEN_CLASS)).toBe(true);
    expect(document.activeElement).toBe(panel);

    button('outer close').focus();
    tab();
    expect(document.activeElement).toBe(button('outer first'));
    tab(true);
    expect(document.activeElement).toBe(button('outer close'));

    // focus that lands behind the dialog is taken back
    button('behind').focus();
    expect(panel.contains(document.activeElement)).toBe(true);

    fireEvent.click(button('outer close'));
    expect(document.querySelector('.ui-modal')).toBeNull();
    expect(document.documentElement.classList.contains(MODAL_OPEN_CLASS)).toBe(false);
    expect(document.activeElement).toBe(opener);
  });

  it('lets only the topmost of two dialogs hold the focus, and hands it back to the one below', () => {
    render(<Screen />);
    fireEvent.click(button('open'));
    const openInner = button('open inner');
    openInner.focus();
    fireEvent.click(openInner);

    const inner = document.querySelector('[aria-label="inner"]') as HTMLElement;
    expect(document.activeElement).toBe(inner);
    button('inner close').focus();
    tab();
    expect(document.activeElement).toBe(button('inner first'));
    button('outer first').focus();
    expect(inner.contains(document.activeElement)).toBe(true);

    fireEvent.click(button('inner close'));
    expect(document.activeElement).toBe(openInner);
    expect(document.documentElement.classList.contains(MODAL_OPEN_CLASS)).toBe(true);
  });

  it('moves the focus itself on every Tab, onto a document frame too, in both directions', () => {
    render(
      <Dialog name="viewer" onClose={() => {}}>
        <iframe title="document" />
      </Dialog>,
    );
    const frame = document.querySelector('iframe')!;
    const cases: [HTMLElement, boolean, HTMLElement][] = [
      [document.querySelector('[role="dialog"]') as HTMLElement, false, button('viewer first')],
      [document.querySelector('[role="dialog"]') as HTMLElement, true, button('viewer close')],
      [button('viewer first'), false, frame],
      [button('viewer close'), true, frame],
      [frame, true, button('viewer first')],
      [frame, false, button('viewer close')],
    ];
    for (const [from, back, to] of cases) {
      from.focus();
      const moved = !fireEvent.keyDown(from, { key: 'Tab', shiftKey: back });
      expect(moved).toBe(true);
      expect(document.activeElement).toBe(to);
    }
  });

  it('stops the scrolling boxes behind it, and only those, until the last dialog closes', () => {
    const { container } = render(<Screen />);
    const list = document.createElement('div');
    list.style.overflowY = 'auto';
    const plain = document.createElement('div');
    for (const el of [list, plain]) {
      Object.defineProperty(el, 'scrollHeight', { value: 900 });
      Object.defineProperty(el, 'clientHeight', { value: 300 });
      container.appendChild(el);
    }
    fireEvent.click(button('open'));
    expect(list.hasAttribute(UNDER_MODAL)).toBe(true);
    expect(plain.hasAttribute(UNDER_MODAL)).toBe(false);
    fireEvent.click(button('open inner'));
    fireEvent.click(button('inner close'));
    expect(list.hasAttribute(UNDER_MODAL)).toBe(true);
    fireEvent.click(button('outer close'));
    expect(list.hasAttribute(UNDER_MODAL)).toBe(false);
  });
});
