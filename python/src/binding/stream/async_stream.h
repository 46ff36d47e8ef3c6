// The asynchronous page stream: extract_pages_async and
// extract_pages_async_from_document return an AsyncPageStream, which an
// `async for` on an asyncio event loop drains page by page; and
// async_runtime_poc, an awaitable that checks the bridge to the loop.
// Registered by register_stream_group (register.cpp).
#pragma once

#include "binding/py/capi.h"

namespace vantrel::py {

extern PyMethodDef async_runtime_poc_def;
extern PyMethodDef extract_pages_async_def;
extern PyMethodDef extract_pages_async_from_document_def;

#ifdef VANTREL_TEST_HOOKS
// Results waiting in `stream`, an AsyncPageStream (else
// TypeError), for the test hooks.
Py_ssize_t async_stream_queued(PyObject* stream);
#endif

}  // namespace vantrel::py
