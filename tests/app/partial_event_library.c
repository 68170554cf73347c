/* A device library that has Capture_cb_data but no Close_device, for the
 * binding test. Its capture reports one DPI-stage event at once. */
#include <stdint.h>

typedef void (*Callback)(uint8_t *code, void *value, uint32_t *extra);

__attribute__((visibility("default"))) uint8_t Capture_cb_data(Callback callback)
{
    uint8_t code = 2, value = 3;
    uint32_t extra = 1;
    if (callback)
        callback(&code, &value, &extra);
    return 5;
}
