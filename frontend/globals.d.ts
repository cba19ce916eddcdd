declare const __APP_VERSION__: string;
declare const __DEV_BACKEND__: boolean;
