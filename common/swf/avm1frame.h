#pragma once

#include "avm1.h"

namespace velunar::swf {

// One running piece of script: its stack, registers, constants and scope.
struct Avm1::Frame {
    std::shared_ptr<DisplayObject> origin;
    std::weak_ptr<DisplayObject> target;
    std::vector<QString> constants;
    std::vector<Avm1Value> stack;
    std::vector<Avm1Value> registers = std::vector<Avm1Value>(4);
    // What names resolve in, outermost first; the global object comes after all of them.
    std::vector<std::shared_ptr<ScriptObject>> scope;
    std::shared_ptr<ScriptObject> locals; // set inside functions
    Avm1Value self;
    std::shared_ptr<ScriptObject> home; // where the running method was found, for super
    std::shared_ptr<ScriptObject> callee;
    Avm1Value returnValue;
    bool topLevel = true;

    Avm1Value pop()
    {
        if (stack.empty())
            return {};
        Avm1Value v = std::move(stack.back());
        stack.pop_back();
        return v;
    }
    void push(Avm1Value v)
    {
        if (stack.size() < size_t(limits::maxStack))
            stack.push_back(std::move(v));
    }
    DisplayObject *targetObject()
    {
        auto t = target.lock();
        return t ? t.get() : origin.get();
    }
};

} // namespace velunar::swf
