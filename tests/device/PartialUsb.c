/* A libusb 0.1 stand-in that lacks usb_bulk_read: binding it must fail with 2. */
int usb_bulk_write(void *d, int ep, const char *b, int n, int t) { (void)d; (void)ep; (void)b; (void)t; return n; }
int usb_claim_interface(void *d, int i) { (void)d; (void)i; return 0; }
int usb_close(void *d) { (void)d; return 0; }
int usb_find_busses(void) { return 0; }
int usb_find_devices(void) { return 0; }
void *usb_get_busses(void) { return 0; }
void usb_init(void) {}
void *usb_open(void *d) { (void)d; return 0; }
int usb_set_configuration(void *d, int c) { (void)d; (void)c; return 0; }
