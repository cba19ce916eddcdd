// What the page expects of each thin binding in ./native/ (one module per host service).

export interface HttpInit {
  method: string;
  headers: Record<string, string>;
  body?: string | Uint8Array;
  signal?: AbortSignal;
}

export interface HttpBinding {
  /** "plugin:http|fetch" and its companions; the answer's body is read in binary. */
  fetch(url: string, init: HttpInit): Promise<Response>;
}

export interface OpenerBinding {
  openUrl(url: string): Promise<void>;
  revealItemInDir(path: string): Promise<void>;
}

export interface NotificationBinding {
  isPermissionGranted(): Promise<boolean>;
  /** "granted", "denied" or "default". */
  requestPermission(): Promise<string>;
  sendNotification(options: { title: string; body?: string }): void | Promise<void>;
}

export interface ProcessBinding {
  relaunch(): Promise<void>;
}

export interface TokenStoreBinding {
  getToken(key: string): Promise<string | null>;
  setToken(key: string, value: string): Promise<void>;
  deleteToken(key: string): Promise<void>;
}

export interface NativeBindings {
  http: HttpBinding;
  opener: OpenerBinding;
  notification: NotificationBinding;
  process: ProcessBinding;
  token_store: TokenStoreBinding;
}
