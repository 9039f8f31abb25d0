import { BookOpen, CodeXml, Globe, Lightbulb, PenTool, WandSparkles, type LucideIcon } from "lucide-react";
import type { TranslationKey } from "@/i18n";

export interface Suggestion {
  title: TranslationKey;
  description: TranslationKey;
  icon: LucideIcon;
  /** Border at 20 %, gradient from the first to the second colour at 10 %, icon colour. */
  look: string;
  iconColour: string;
}

// Whole class names, so that the style sheet's build finds them.
export const SUGGESTIONS: readonly Suggestion[] = [
  {
    title: "writeCode",
    description: "writeCodeDesc",
    icon: CodeXml,
    look: "border-[#3B82F6]/20 from-[#3B82F6]/10 to-[#A855F7]/10",
    iconColour: "text-[#3B82F6]",
  },
  {
    title: "learnSomething",
    description: "learnSomethingDesc",
    icon: BookOpen,
    look: "border-[#10B981]/20 from-[#10B981]/10 to-[#14B8A6]/10",
    iconColour: "text-[#10B981]",
  },
  {
    title: "brainstormIdeas",
    description: "brainstormIdeasDesc",
    icon: Lightbulb,
    look: "border-[#F59E0B]/20 from-[#F59E0B]/10 to-[#F97316]/10",
    iconColour: "text-[#F59E0B]",
  },
  {
    title: "draftContent",
    description: "draftContentDesc",
    icon: PenTool,
    look: "border-[#EC4899]/20 from-[#EC4899]/10 to-[#F43F5E]/10",
    iconColour: "text-[#EC4899]",
  },
  {
    title: "translateText",
    description: "translateTextDesc",
    icon: Globe,
    look: "border-[#06B6D4]/20 from-[#06B6D4]/10 to-[#3B82F6]/10",
    iconColour: "text-[#06B6D4]",
  },
  {
    title: "generateIdeas",
    description: "generateIdeasDesc",
    icon: WandSparkles,
    look: "border-[#8B5CF6]/20 from-[#8B5CF6]/10 to-[#A855F7]/10",
    iconColour: "text-[#8B5CF6]",
  },
];
