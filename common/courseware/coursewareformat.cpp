#include "coursewareformat.h"

#include "packedblock.h"
#include "text/gbk.h"

namespace velunar::courseware {

QByteArray separatorText()
{
    return text::toGbk(QStringLiteral("Kestrovazentramaker2.0配置分隔"));
}

QByteArray separatorBlock()
{
    // Packed once; every scan of an executable looks for it.
    static const QByteArray block = packBlock(separatorText());
    return block;
}

} // namespace velunar::courseware
