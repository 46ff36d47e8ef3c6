/*
 * Defines the out-of-line virtual destructor of the abstract byte sink.
 */
#include "interp/byte_writer.h"

namespace vantrel::interp {

ByteWriter::~ByteWriter() = default;

}  // namespace vantrel::interp
