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
    return packBlock(separatorText());
}

} // namespace velunar::courseware
