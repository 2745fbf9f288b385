/* A libusb 0.1 stand-in whose bus lists the instrument but which cannot open it: usb_open gives
   no handle, as when the device node refuses the user. A transfer never gets a handle to use. */
#include <errno.h>
#include <string.h>
#include <usb.h>

static struct usb_bus bus;
static struct usb_device instrument;

void usb_init(void)
{
    memset(&bus, 0, sizeof bus);
    memset(&instrument, 0, sizeof instrument);
    instrument.descriptor.idVendor = 0x03EB;
    instrument.descriptor.idProduct = 0x0102;
    instrument.bus = &bus;
    bus.devices = &instrument;
}
int usb_find_busses(void) { return 1; }
int usb_find_devices(void) { return 1; }
struct usb_bus *usb_get_busses(void) { return &bus; }
usb_dev_handle *usb_open(struct usb_device *d) { (void)d; return NULL; }
int usb_close(usb_dev_handle *d) { (void)d; return 0; }
int usb_set_configuration(usb_dev_handle *d, int c) { (void)d; (void)c; return -ENODEV; }
int usb_claim_interface(usb_dev_handle *d, int i) { (void)d; (void)i; return -ENODEV; }
int usb_bulk_write(usb_dev_handle *d, int ep, const char *b, int n, int t) { (void)d; (void)ep; (void)b; (void)n; (void)t; return -ENODEV; }
int usb_bulk_read(usb_dev_handle *d, int ep, char *b, int n, int t) { (void)d; (void)ep; (void)b; (void)n; (void)t; return -ENODEV; }
