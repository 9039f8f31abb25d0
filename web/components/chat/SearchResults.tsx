"use client";

import { SearchX } from "lucide-react";
import { memo } from "react";
import type { Translator } from "@/i18n";
import type { SearchResult } from "@/lib/history/bridge";
import type { SearchAnswer } from "@/lib/history/search";
import { lineDirection } from "@/lib/markdownDirection";
import { markedParts } from "@/lib/searchMarks";
import { getDateGroup } from "@/lib/utils";
import { cn } from "@/lib/utils";

export const resultId = (listId: string, index: number) => `${listId}-${index}`;

interface SearchResultsProps {
  id: string;
  answer: SearchAnswer;
  /** The result Enter opens, moved by Up and Down. */
  active: number;
  t: Translator["t"];
  onOpen: (result: SearchResult) => void;
}

/**
 * The saved conversations a search found, in place of the list: each its title, date group and
 * snippet with the matched words marked. The field keeps the keyboard: the results are the
 * options of its list box.
 */
export const SearchResults = memo(function SearchResults({ id, answer, active, t, onOpen }: SearchResultsProps) {
  if (!answer.ok || answer.results.length === 0) {
    return (
      <div data-testid="search-empty" role="status" className="flex flex-col items-center px-4 py-12 text-center text-muted-foreground">
        <SearchX size={32} aria-hidden className="mb-3 opacity-40" />
        <p className="text-xs">{t(answer.ok ? "noMatches" : "searchFailed")}</p>
      </div>
    );
  }
  return (
    <div id={id} role="listbox" aria-label={t("searchResults")} data-testid="search-results" className="flex flex-col gap-1 pb-2">
      {answer.results.map((result, index) => (
        <div
          key={result.conversationId}
          id={resultId(id, index)}
          role="option"
          aria-selected={index === active}
          data-testid="search-result"
          // The field keeps the focus (and so the keyboard) when a result is clicked.
          onMouseDown={(event) => event.preventDefault()}
          onClick={() => onOpen(result)}
          className={cn(
            "cursor-pointer rounded-xl px-3 py-2 transition-colors",
            index === active ? "bg-sidebar-active text-foreground" : "text-sidebar-foreground hover:bg-sidebar-hover",
          )}
        >
          <div className="flex items-baseline gap-2">
            <bdi data-testid="search-result-title" dir={lineDirection(result.title)} className="min-w-0 flex-1 truncate text-xs font-medium">
              {result.title === "" ? t("untitledChat") : result.title}
            </bdi>
            {/* Group labels are English in every language, as in the list. */}
            <span data-testid="search-result-group" className="shrink-0 text-[10px] text-muted-foreground">
              {getDateGroup(new Date(result.updatedAt))}
            </span>
          </div>
          <Snippet text={result.snippet} marks={result.marks} />
        </div>
      ))}
    </div>
  );
});

/**
 * The excerpt, laid out in the direction most of its letters read in (Arabic on the right). The
 * marks have no padding: a mark inside an Arabic word must not break its letters' joining.
 */
function Snippet({ text, marks }: { text: string; marks: SearchResult["marks"] }) {
  if (text === "") return null;
  return (
    <p
      data-testid="search-result-snippet"
      dir={lineDirection(text)}
      className="mt-0.5 line-clamp-2 text-start text-[11px] leading-snug break-words text-muted-foreground"
    >
      {markedParts(text, marks ?? []).map((part, i) =>
        part.marked ? (
          <mark key={i} className="rounded-sm bg-mark text-mark-foreground">
            {part.text}
          </mark>
        ) : (
          part.text
        ),
      )}
    </p>
  );
}
